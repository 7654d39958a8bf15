// The page around the game: it draws the program's 25 x 80 cells as rows of
// text, hands it the keyboard's keys, the pads' buttons and those of the pad
// drawn on a touch screen, pauses it when the tab is hidden, and keeps its
// recordings and best games in the browser's storage. The game itself is
// tenlanes.js and tenlanes.wasm.
'use strict';

(function () {
  const ROWS = 25;
  const COLS = 80;
  const RECORDINGS_KEPT = 50;
  const SCORES_KEPT = 10;
  // A recording larger than this is not one (the simulator's own limit).
  const MAX_RECORDING_BYTES = TENLANES_LIMITS.MAX_RECORDING_BYTES;
  // How often the recording in play is written to storage, in milliseconds.
  const STORE_EVERY_MS = 1000;

  // The eight colours of a text screen, plain and bright (bold).
  const PLAIN = ['#000000', '#cd0000', '#00cd00', '#cdcd00', '#0000ee', '#cd00cd', '#00cdcd', '#e5e5e5'];
  const BRIGHT = ['#7f7f7f', '#ff0000', '#00ff00', '#ffff00', '#5c5cff', '#ff00ff', '#00ffff', '#ffffff'];

  const params = new URLSearchParams(location.search);
  // A recording is watched when the address says so, or when the page shows
  // a server's game (tenlanes-online.js fetches it before the program starts).
  const watching = params.has('watch') || window.tenlanesWatching === true;
  const screenElement = document.getElementById('screen');
  const statusElement = document.getElementById('status');
  const style = document.createElement('style');
  document.head.appendChild(style);

  // ---- The picture --------------------------------------------------------

  const rowElements = [];
  const shownText = [];
  const shownCodes = [];
  for (let r = 0; r < ROWS; ++r) {
    const row = document.createElement('div');
    screenElement.appendChild(row);
    rowElements.push(row);
    shownText.push('');
    shownCodes.push('');
  }

  // Pair 0 is white on black until the program says otherwise.
  function colourPair(pair, fg, bg) {
    const rule = `.p${pair} { color: ${PLAIN[fg]}; background: ${PLAIN[bg]}; }\n` +
                 `.p${pair}.b { color: ${BRIGHT[fg]}; }\n`;
    style.textContent += rule;
  }
  colourPair(0, 7, 0);

  // A cell: the character in bits 0..7, the colour pair in bits 8..15, bold
  // in bit 16. A row's codes are those of tenlanes-sim --frames: '0' + pair,
  // or 'a' + pair in bold. A row is a span for each run of one colour; when
  // its colours stand as they were, only the text of the spans whose text
  // changed is set, so that a countdown costs the browser one text node.
  const rowRuns = rowElements.map(() => []);  // per row: {start, end, text, node} of each span, as drawn
  function drawRow(r, text, codes) {
    const runs = rowRuns[r];
    if (codes === shownCodes[r] && runs.length > 0) {
      for (const run of runs) {
        const piece = text.slice(run.start, run.end);
        if (piece !== run.text) {
          run.node.data = piece;
          run.text = piece;
        }
      }
      return;
    }
    const row = rowElements[r];
    row.textContent = '';
    runs.length = 0;
    let start = 0;
    for (let c = 1; c <= COLS; ++c) {
      if (c < COLS && codes[c] === codes[start]) continue;
      const span = document.createElement('span');
      const code = codes.charCodeAt(start);
      const bold = code >= 97;
      span.className = `p${code - (bold ? 97 : 48)}${bold ? ' b' : ''}`;
      const piece = text.slice(start, c);
      const node = document.createTextNode(piece);
      span.appendChild(node);
      row.appendChild(span);
      runs.push({start, end: c, text: piece, node});
      start = c;
    }
  }

  let frames = 0;
  let firstPictureMs = null;
  let firstPicture = null;
  const recentPictures = [];  // the last RECENT_KEPT pictures' rows, oldest first
  const RECENT_KEPT = 64;
  // The rows the program says changed (a bit each in `rows`) are built again
  // from its cells, and those whose text or colours differ are drawn; the
  // others stand as they are.
  function present(cells, rows) {
    for (let r = 0; r < ROWS; ++r) {
      if ((rows & (1 << r)) === 0) continue;
      let text = '';
      let codes = '';
      for (let c = 0; c < COLS; ++c) {
        const cell = cells[r * COLS + c];
        const ch = cell & 0xff;
        text += ch === 0 ? ' ' : String.fromCharCode(ch);
        codes += String.fromCharCode(((cell >> 16) & 1 ? 97 : 48) + ((cell >> 8) & 0xff));
      }
      if (text !== shownText[r] || codes !== shownCodes[r]) {
        drawRow(r, text, codes);
        shownText[r] = text;
        shownCodes[r] = codes;
      }
    }
    ++frames;
    recentPictures.push(shownText.slice());
    if (recentPictures.length > RECENT_KEPT) recentPictures.shift();
    if (firstPictureMs === null) {
      firstPictureMs = performance.now();
      firstPicture = {rows: shownText.slice(), codes: shownCodes.slice()};
      statusElement.textContent = keysHint;
    }
  }

  // The program's keys that the picture does not name, as the program says
  // them (a terminal taller than the picture shows the same line under it):
  // the status line once the game shows.
  let keysHint = '';
  function hint(text) {
    keysHint = text;
    if (firstPictureMs !== null) statusElement.textContent = text;
  }

  // ---- Notices ----------------------------------------------------------------

  // What the page or the program has to tell beyond the picture's bottom
  // row, whole, under the status line.
  const noticesElement = document.getElementById('notices');
  function showNotice(text) {
    const line = document.createElement('p');
    line.textContent = text;
    noticesElement.appendChild(line);
    noticesElement.hidden = false;
  }

  // ---- Storage --------------------------------------------------------------
  //
  // What the browser keeps is input like any file: another version of the
  // page, an extension or a hand in the developer tools may have put anything
  // there, and the storage may be full or off. Every use of it is guarded;
  // an entry that is not what this page writes is set aside as KEY.bad
  // (KEY.bad.2, ...) with a notice, never used and never dropped, and the
  // page plays on with a new one.

  function getItem(key) {
    try {
      return localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }
  function setItem(key, text) {
    try {
      localStorage.setItem(key, text);
      return true;
    } catch (e) {
      return false;
    }
  }
  function removeItem(key) {
    try {
      localStorage.removeItem(key);
    } catch (e) {
      // Off: there is nothing to remove.
    }
  }

  // Recordings are named by the time they started (UTC), as the terminal
  // names them: 2026-12-16T041136Z.keys, then -2, -3, ... within a second.
  const RECORDING_NAME = /^\d{4}-\d\d-\d\dT\d{6}Z(-\d+)?\.keys$/;
  const isRecordingName = (name) => typeof name === 'string' && RECORDING_NAME.test(name);
  const isWhole = (n, most) => Number.isInteger(n) && n >= 0 && n <= most;
  function isScore(s) {
    return s !== null && typeof s === 'object' && !Array.isArray(s) &&
           Object.keys(s).sort().join() === 'date,recording,seed,waves' &&
           isWhole(s.waves, 2147483647) && typeof s.date === 'string' && /^\d{4}-\d\d-\d\d$/.test(s.date) &&
           isWhole(s.seed, 4294967295) && (s.recording === '' || isRecordingName(s.recording));
  }
  // Oldest first, as the list keeps them.
  function byAge(a, b) {
    const when = (name) => [name.slice(0, 18), Number((name.match(/-(\d+)\.keys$/) || [0, 1])[1])];
    const [x, y] = [when(a), when(b)];
    return x[0] < y[0] ? -1 : x[0] > y[0] ? 1 : x[1] - y[1];
  }
  // The recordings themselves, whatever the list says: the newest that are kept.
  function recordingsInStorage() {
    const names = [];
    try {
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (key.startsWith('tenlanes.recording.') && isRecordingName(key.slice(19))) names.push(key.slice(19));
      }
    } catch (e) {
      // Off: none.
    }
    return names.sort(byAge).slice(-RECORDINGS_KEPT);
  }

  // The JSON entries the page keeps: what each is, what this page writes
  // there, and what stands in for one set aside.
  const KEPT = {
    'tenlanes.recordings': {
      what: 'list of recordings',
      fits: (v) => Array.isArray(v) && v.length <= RECORDINGS_KEPT && v.every(isRecordingName) &&
                   new Set(v).size === v.length,
      remade: 'a new one names the recordings still kept',
      remake: recordingsInStorage,
    },
    'tenlanes.scores': {
      what: 'table of the best games',
      fits: (v) => Array.isArray(v) && v.length <= SCORES_KEPT && v.every(isScore),
      remade: 'a new one begins',
      remake: () => [],
    },
  };
  // Entries that could not be set aside: left as they are and not written.
  const leftAlone = new Set();

  function setAside(key, text) {
    const kept = KEPT[key];
    let aside = key + '.bad';
    for (let n = 2; getItem(aside) !== null && n < 1000; ++n) aside = `${key}.bad.${n}`;
    if (getItem(aside) === null && setItem(aside, text)) {
      removeItem(key);
      showNotice(`The ${kept.what} kept in this browser was not one this page writes: ` +
                 `it is set aside as "${aside}", and ${kept.remade}.`);
    } else {
      leftAlone.add(key);
      showNotice(`The ${kept.what} kept in this browser is not one this page writes, and there is no room ` +
                 'to set it aside: it is left as it is, and this page keeps no new one.');
    }
  }
  function load(key) {
    const kept = KEPT[key];
    const text = getItem(key);
    if (text === null) return [];
    let value;
    try {
      value = JSON.parse(text);
    } catch (e) {
      value = undefined;
    }
    if (value !== undefined && kept.fits(value)) return value;
    const remade = kept.remake();
    if (leftAlone.has(key)) return remade;
    setAside(key, text);
    if (remade.length > 0) save(key, remade);
    return remade;
  }
  function save(key, value) {
    if (leftAlone.has(key)) return false;
    if (setItem(key, JSON.stringify(value))) return true;
    statusElement.textContent = 'The browser\'s storage is full or off: this game is not kept.';
    return false;
  }

  let current = null;  // {name, text}
  let storeTimer = null;
  // When the storage is full, the oldest recordings make room for the one
  // in play, as the newest 50 are kept anyway.
  function storeCurrent() {
    storeTimer = null;
    if (!current) return;
    // At most one pass a kept recording: a list that frees nothing ends it.
    for (let pass = 0; !setItem('tenlanes.recording.' + current.name, current.text); ++pass) {
      const names = load('tenlanes.recordings');
      if (names.length === 0 || names[0] === current.name || leftAlone.has('tenlanes.recordings') ||
          pass > RECORDINGS_KEPT) {
        statusElement.textContent = 'The browser\'s storage is full or off: this game is not kept.';
        return;
      }
      removeItem('tenlanes.recording.' + names.shift());
      save('tenlanes.recordings', names);
      listRecordings();
    }
  }
  function startRecording() {
    const stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\.\d+/, '');
    let name = stamp.slice(0, 4) + '-' + stamp.slice(4, 6) + '-' + stamp.slice(6) + '.keys';
    const names = load('tenlanes.recordings');
    for (let n = 2; names.includes(name); ++n) name = name.replace(/(-\d+)?\.keys$/, `-${n}.keys`);
    names.push(name);
    while (names.length > RECORDINGS_KEPT) removeItem('tenlanes.recording.' + names.shift());
    save('tenlanes.recordings', names);
    current = {name, text: ''};
    listRecordings();
  }
  function recordLine(text) {
    if (!current) return;
    current.text += text;
    if (storeTimer === null) storeTimer = setTimeout(storeCurrent, STORE_EVERY_MS);
  }
  addEventListener('pagehide', storeCurrent);

  function score(waves, seed) {
    const scores = load('tenlanes.scores');
    scores.push({waves, date: new Date().toISOString().slice(0, 10), seed, recording: current ? current.name : ''});
    scores.sort((a, b) => b.waves - a.waves);
    save('tenlanes.scores', scores.slice(0, SCORES_KEPT));
    listScores();
  }

  function download(name, text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }
  function recordingText(name) {
    if (current && current.name === name) return current.text;
    return getItem('tenlanes.recording.' + name);
  }
  function downloadLink(name) {
    const link = document.createElement('a');
    link.textContent = name;
    link.addEventListener('click', () => {
      const text = recordingText(name);
      if (text !== null) download(name, text);
    });
    return link;
  }
  function listRecordings() {
    const list = document.getElementById('recordings');
    list.textContent = '';
    for (const name of load('tenlanes.recordings').slice().reverse()) {
      const item = document.createElement('li');
      item.appendChild(downloadLink(name));
      list.appendChild(item);
    }
  }
  function listScores() {
    const body = document.querySelector('#scores tbody');
    body.textContent = '';
    for (const s of load('tenlanes.scores')) {
      const row = document.createElement('tr');
      for (const value of [s.waves, s.date, s.seed]) {
        const cell = document.createElement('td');
        cell.textContent = String(value);
        row.appendChild(cell);
      }
      const cell = document.createElement('td');
      if (s.recording && recordingText(s.recording) !== null) cell.appendChild(downloadLink(s.recording));
      row.appendChild(cell);
      body.appendChild(row);
    }
    if (!body.firstChild) {
      const row = document.createElement('tr');
      const cell = document.createElement('td');
      cell.colSpan = 4;
      cell.className = 'empty';
      cell.textContent = 'No games scored yet';
      row.appendChild(cell);
      body.appendChild(row);
    }
  }
  listRecordings();
  listScores();

  document.getElementById('download-current').addEventListener('click', () => {
    if (current) download(current.name, current.text);
  });

  // ---- The recording to watch -----------------------------------------------
  //
  // The file opened to watch waits in the browser's IndexedDB (a recording
  // may be 64 MiB, far more than the session storage holds) while the page
  // starts again to watch it: its name and its bytes as they are in the
  // file, for the program's own reader. It stays there for a reload.

  const WATCH_KEY = 'watched';
  function inWatchStore(mode, act) {
    return new Promise((resolve, reject) => {
      const opening = indexedDB.open('tenlanes', 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore('watch');
      opening.onblocked = () => reject(new Error('the storage is held by another version of the page'));
      opening.onerror = () => reject(opening.error);
      opening.onsuccess = () => {
        const db = opening.result;
        try {
          const transaction = db.transaction('watch', mode);
          const request = act(transaction.objectStore('watch'));
          transaction.oncomplete = () => {
            db.close();
            resolve(request.result);
          };
          transaction.onabort = () => {
            db.close();
            reject(transaction.error);
          };
        } catch (e) {
          db.close();
          reject(e);
        }
      };
    });
  }
  const isWatchedEntry = (e) => e !== null && typeof e === 'object' && !Array.isArray(e) &&
                                Object.keys(e).sort().join() === 'bytes,name' && typeof e.name === 'string' &&
                                e.bytes instanceof ArrayBuffer && e.bytes.byteLength <= MAX_RECORDING_BYTES;

  let watched = null;  // {name, bytes} until the program takes the bytes
  function loadWatched() {
    return inWatchStore('readonly', (store) => store.get(WATCH_KEY)).then((entry) => {
      if (entry === undefined) return undefined;
      if (isWatchedEntry(entry)) {
        watched = entry;
        return undefined;
      }
      return inWatchStore('readwrite', (store) => {
        store.put(entry, WATCH_KEY + '.bad');
        return store.delete(WATCH_KEY);
      }).then(() => showNotice('The recording to watch kept in this browser was not one this page writes: ' +
                               `it is set aside as "${WATCH_KEY}.bad".`));
    }).catch((e) => showNotice(`The recording to watch cannot be read from this browser's storage: ${e.message}.`));
  }
  const watchedSize = () => (watched && watched.bytes ? watched.bytes.byteLength : -1);
  const watchedName = () => (watched ? watched.name : '');
  function takeWatchedBytes() {
    const bytes = new Uint8Array(watched.bytes);
    watched.bytes = null;
    return bytes;
  }

  document.getElementById('watch-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (!file) return;
    if (file.size > MAX_RECORDING_BYTES) {
      statusElement.textContent = `${file.name} is larger than 64 MiB: not a recording.`;
      return;
    }
    file.arrayBuffer()
      .then((bytes) => inWatchStore('readwrite', (store) => store.put({name: file.name, bytes}, WATCH_KEY)))
      .then(() => {
        storeCurrent();
        location.href = location.pathname + '?watch';
      }, () => {
        statusElement.textContent = `${file.name} is too large for this browser's storage.`;
      });
  });
  function startAgain() {
    storeCurrent();
    // From a server's game, the page's own address.
    location.href = location.pathname.replace(/(games\/\d+|live\/[0-9a-f]{16})$/, '');
  }

  // ---- Keys, pads and the tab ---------------------------------------------

  let ready = false;
  const early = [];  // keys pressed before the game was ready, in order
  function sendKey(name, ctrl) {
    if (!ready) {
      early.push([name, ctrl]);
      return true;
    }
    return Module.ccall('tenlanes_key', 'number', ['string', 'number'], [name, ctrl ? 1 : 0]) !== 0;
  }
  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLInputElement || event.altKey || event.metaKey) return;
    if (event.isComposing) return;
    if (sendKey(event.key, event.ctrlKey)) event.preventDefault();
  });

  // Each press of a pad's button gives one key; holding it does not repeat.
  // The pads are looked at every frame of the browser's, but only once one
  // has shown itself: without one, the page does nothing between ticks.
  const pressed = new Map();  // pad index -> the buttons down at the last look
  let lookingAtPads = false;
  function lookAtPads() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
      if (!pad) continue;
      const before = pressed.get(pad.index) || [];
      const now = pad.buttons.map((b) => b.pressed);
      now.forEach((down, button) => {
        if (down && !before[button] && ready) Module._tenlanes_pad_button(pad.mapping === 'standard' ? 1 : 0, button);
      });
      pressed.set(pad.index, now);
    }
    requestAnimationFrame(lookAtPads);
  }
  function startLookingAtPads() {
    if (lookingAtPads) return;
    lookingAtPads = true;
    requestAnimationFrame(lookAtPads);
  }
  addEventListener('gamepadconnected', () => {
    statusElement.textContent = 'A pad is connected.';
    startLookingAtPads();
  });
  // A pad the browser already knows of when the page opens.
  if (navigator.getGamepads && Array.from(navigator.getGamepads()).some((pad) => pad)) startLookingAtPads();

  // The pad's buttons on a touch screen, shown on a phone or once the screen
  // is touched. Each gives what the button of a standard pad gives (data-pad,
  // its Gamepad API index) through the same call, so that a game played by
  // touch records the very keys a pad's would; the help, which a pad has no
  // button for, is the keyboard's ?. One key a touch: holding does not repeat.
  const touchElement = document.getElementById('touch');
  function showTouch() {
    document.documentElement.classList.add('touch');
    touchElement.hidden = false;
    // The status line names these buttons rather than keys.
    if (ready) Module._tenlanes_touch_screen();
  }
  if (matchMedia('(pointer: coarse)').matches) showTouch();
  addEventListener('touchstart', showTouch, {once: true, passive: true});
  // "larger" is the page's own: the picture at a size the help can be read
  // at, scrolled sideways in its box, and back to the whole width.
  const zoomButton = document.getElementById('touch-zoom');
  function pressTouchButton(button) {
    if (button === zoomButton) {
      const larger = document.documentElement.classList.toggle('zoomed');
      zoomButton.setAttribute('aria-pressed', String(larger));
      zoomButton.textContent = larger ? 'whole' : 'larger';
      return;
    }
    if (!ready) return;
    if (button.dataset.pad !== undefined) Module._tenlanes_pad_button(1, Number(button.dataset.pad));
    else sendKey(button.dataset.key, false);
  }
  touchElement.addEventListener('touchstart', (event) => {
    // No click after it, no zoom of a double tap, and the screen keeps the focus.
    event.preventDefault();
    for (const touch of event.changedTouches) {
      const button = touch.target instanceof Element && touch.target.closest('button');
      if (button) pressTouchButton(button);
    }
  }, {passive: false});
  touchElement.addEventListener('click', (event) => {  // a mouse, or a keyboard on a focused button
    const button = event.target.closest('button');
    if (button) pressTouchButton(button);
  });

  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      storeCurrent();
      if (ready) Module._tenlanes_tab_hidden();
    } else if (ready) {
      Module._tenlanes_tab_shown();
    }
  });

  // ---- The program ----------------------------------------------------------

  function programArguments() {
    if (window.tenlanesLiveGame) return ['--live'];
    if (watching) return ['--watch'];
    if (params.has('seed')) return ['--seed', params.get('seed')];
    return [];
  }

  const page = {present, colourPair, hint, startRecording, recordLine, score, watchedSize, watchedName, takeWatchedBytes,
                showNotice, startAgain};
  // A recording to watch is read from its storage before the program starts.
  // A server's game (tenlanes-online.js) is fetched instead, before it starts too.
  let watchLoaded = Promise.resolve();
  if (window.tenlanesServerGame) {
    watchLoaded = window.tenlanesServerGame.then((entry) => {
      watched = entry;
    });
  } else if (params.has('watch')) {
    watchLoaded = loadWatched();
  }
  window.Module = {
    tenlanesPage: page,
    onRuntimeInitialized() {
      watchLoaded.then(() => {
        ready = true;
        if (!touchElement.hidden) Module._tenlanes_touch_screen();
        Module.callMain(programArguments());
        // A game watched as it is played: its lines so far, then each as
        // tenlanes-online.js reads it, while the program waits for them.
        if (window.tenlanesLiveGame) {
          window.tenlanesLiveGame.follow({
            line: ([number, text]) => Module.ccall('tenlanes_live_line', null, ['number', 'string'], [number, text]),
            reads: (count) => Module._tenlanes_live_reads(count),
            status: (word) => Module.ccall('tenlanes_live_status', null, ['string'], [word]),
            link: (lost) => Module._tenlanes_live_link(lost ? 1 : 0),
            over: (why) => Module.ccall('tenlanes_live_over', null, ['string'], [why]),
          });
        }
        for (const [name, ctrl] of early.splice(0)) sendKey(name, ctrl);
        screenElement.focus();
      });
    },
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };

  // What tests and scripts may read: the picture as text and colour codes,
  // the frames shown so far, the first and the last few pictures, when the
  // first one appeared, and the recording in play.
  window.tenlanes = {
    rows: () => shownText.slice(),
    codes: () => shownCodes.slice(),
    frames: () => frames,
    firstPictureMs: () => firstPictureMs,
    firstPicture: () => firstPicture,
    recentPictures: () => recentPictures.slice(),
    recording: () => (current ? {name: current.name, text: current.text} : null),
  };
})();
