// The page around the game: it draws the program's 25 x 80 cells as rows of
// text, hands it the keyboard's keys and the pads' buttons, pauses it when the
// tab is hidden, and keeps its recordings and best games in the browser's
// storage. The game itself is tenlanes.js and tenlanes.wasm.
'use strict';

(function () {
  const ROWS = 25;
  const COLS = 80;
  const RECORDINGS_KEPT = 50;
  const SCORES_KEPT = 10;
  // A recording larger than this is not one (the simulator's own limit).
  const MAX_RECORDING_BYTES = 64 * 1024 * 1024;
  // How often the recording in play is written to storage, in milliseconds.
  const STORE_EVERY_MS = 1000;

  // The eight colours of a text screen, plain and bright (bold).
  const PLAIN = ['#000000', '#cd0000', '#00cd00', '#cdcd00', '#0000ee', '#cd00cd', '#00cdcd', '#e5e5e5'];
  const BRIGHT = ['#7f7f7f', '#ff0000', '#00ff00', '#ffff00', '#5c5cff', '#ff00ff', '#00ffff', '#ffffff'];

  const params = new URLSearchParams(location.search);
  // A recording is watched when the address says so, or when the page shows
  // a server's game (tenlanes-online.js fetches it before the program starts).
  const watching = params.has('watch') || window.tenlanesWatching === true;
  const startAfter = window.tenlanesStartAfter || Promise.resolve();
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
  // or 'a' + pair in bold.
  function drawRow(r, text, codes) {
    const row = rowElements[r];
    row.textContent = '';
    let start = 0;
    for (let c = 1; c <= COLS; ++c) {
      if (c < COLS && codes[c] === codes[start]) continue;
      const span = document.createElement('span');
      const code = codes.charCodeAt(start);
      const bold = code >= 97;
      span.className = `p${code - (bold ? 97 : 48)}${bold ? ' b' : ''}`;
      span.textContent = text.slice(start, c);
      row.appendChild(span);
      start = c;
    }
  }

  let frames = 0;
  let firstPictureMs = null;
  let firstPicture = null;
  const recentPictures = [];  // the last RECENT_KEPT pictures' rows, oldest first
  const RECENT_KEPT = 64;
  function present(cells) {
    for (let r = 0; r < ROWS; ++r) {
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
      statusElement.textContent = watching
        ? 'Watching: Space pauses and goes on, + and - change the pace, q stops.'
        : 'Arrows move, Enter buys and places, p pauses, ? shows the help, q quits.';
    }
  }

  // ---- Storage --------------------------------------------------------------

  function load(key, fallback) {
    try {
      const value = JSON.parse(localStorage.getItem(key));
      return value === null ? fallback : value;
    } catch (e) {
      return fallback;
    }
  }
  function save(key, value) {
    try {
      localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
      return true;
    } catch (e) {
      statusElement.textContent = 'The browser\'s storage is full or off: this game is not kept.';
      return false;
    }
  }

  // Recordings are named by the time they started (UTC), as the terminal
  // names them: 2026-12-16T041136Z.keys.
  let current = null;  // {name, text}
  let storeTimer = null;
  // When the storage is full, the oldest recordings make room for the one
  // in play, as the newest 50 are kept anyway.
  function storeCurrent() {
    storeTimer = null;
    if (!current) return;
    for (;;) {
      try {
        localStorage.setItem('tenlanes.recording.' + current.name, current.text);
        return;
      } catch (e) {
        const names = load('tenlanes.recordings', []);
        if (names.length === 0 || names[0] === current.name) {
          statusElement.textContent = 'The browser\'s storage is full or off: this game is not kept.';
          return;
        }
        localStorage.removeItem('tenlanes.recording.' + names.shift());
        save('tenlanes.recordings', names);
        listRecordings();
      }
    }
  }
  function startRecording() {
    const stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\.\d+/, '');
    let name = stamp.slice(0, 4) + '-' + stamp.slice(4, 6) + '-' + stamp.slice(6) + '.keys';
    const names = load('tenlanes.recordings', []);
    for (let n = 2; names.includes(name); ++n) name = name.replace(/(-\d+)?\.keys$/, `-${n}.keys`);
    names.push(name);
    while (names.length > RECORDINGS_KEPT) localStorage.removeItem('tenlanes.recording.' + names.shift());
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
    const scores = load('tenlanes.scores', []);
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
    return localStorage.getItem('tenlanes.recording.' + name);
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
    for (const name of load('tenlanes.recordings', []).slice().reverse()) {
      const item = document.createElement('li');
      item.appendChild(downloadLink(name));
      list.appendChild(item);
    }
  }
  function listScores() {
    const body = document.querySelector('#scores tbody');
    body.textContent = '';
    for (const s of load('tenlanes.scores', [])) {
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

  // Watching: the file goes to this tab's session storage and the page
  // starts again to watch it.
  document.getElementById('watch-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (!file) return;
    if (file.size > MAX_RECORDING_BYTES) {
      statusElement.textContent = `${file.name} is larger than 64 MiB: not a recording.`;
      return;
    }
    file.text().then((text) => {
      try {
        sessionStorage.setItem('tenlanes.watch', text);
      } catch (e) {
        statusElement.textContent = `${file.name} is too large for this browser's storage.`;
        return;
      }
      storeCurrent();
      location.href = location.pathname + '?watch';
    });
  });
  function recordingToWatch() {
    return watching ? sessionStorage.getItem('tenlanes.watch') : null;
  }
  function startAgain() {
    storeCurrent();
    // From a server's game, the page's own address.
    location.href = location.pathname.replace(/games\/\d+$/, '');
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
  const pressed = new Map();  // pad index -> the buttons down at the last look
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
  addEventListener('gamepadconnected', () => { statusElement.textContent = 'A pad is connected.'; });
  requestAnimationFrame(lookAtPads);

  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      storeCurrent();
      if (ready) Module._tenlanes_tab_hidden();
    }
  });

  // ---- The program ----------------------------------------------------------

  function programArguments() {
    if (watching) return ['--watch'];
    if (params.has('seed')) return ['--seed', params.get('seed')];
    return [];
  }

  const page = {present, colourPair, startRecording, recordLine, score, recordingToWatch, startAgain};
  window.Module = {
    tenlanesPage: page,
    onRuntimeInitialized() {
      startAfter.then(() => {
        ready = true;
        Module.callMain(programArguments());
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
