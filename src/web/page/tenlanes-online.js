// The page's online side, when a Ten Lanes server serves it: a finished game
// sent to the server's table with one button, the game in play shared as it
// is played with another, the tables of all games and of the day's game,
// each game linked to its viewer (/games/ID), where the page fetches the
// recording and plays it, and a game shared by its player watched as it is
// played (/live/ID), its lines read from the server's stream. Served as
// static files elsewhere, the page finds no server and shows none of it. The
// day's game and the seed field work anywhere. Loaded before
// tenlanes-page.js, so that a game to watch is being fetched before the
// program starts.
'use strict';

(function () {
  // The page's own folder: "/" for "/", for "/games/7" and for
  // "/live/0123456789abcdef"; the folder the page lies in when a proxy
  // serves it under a path of its own.
  const watchedMatch = location.pathname.match(/^(.*\/)games\/(\d{1,19})$/);
  const liveMatch = location.pathname.match(/^(.*\/)live\/([0-9a-f]{16})$/);
  const home = watchedMatch ? watchedMatch[1] : liveMatch ? liveMatch[1] : location.pathname.replace(/[^/]*$/, '');
  const PAGE_SIZE = 50;

  // ---- A game of the server's, watched --------------------------------------

  if (watchedMatch) {
    const id = watchedMatch[2];
    window.tenlanesWatching = true;
    // The program starts once the recording is here, its name and bytes as
    // the page keeps a file opened to watch (or once it is known missing: it
    // then says there is nothing to watch).
    window.tenlanesServerGame = fetch(`${home}api/games/${id}/recording`)
      .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(String(response.status)))))
      .then((bytes) => ({name: `game ${id}`, bytes}), () => null);
  }

  // ---- A game watched as it is played ---------------------------------------
  //
  // The server's stream of the game (GET api/live/ID, server-sent events):
  // each line of its recording as an event with the line's number as its id,
  // the reads the player has made ("reads"), what the player is doing
  // ("status", shown by the program over the picture's bottom row, as the link
  // lost and found again is), the wave the player says the game is on
  // ("wave", for the page's header: a "tenlanes-live-wave" event on the
  // window, and tenlanesLiveGame.wave()), and the game's end ("end"). The
  // stream is read from the moment the page opens; what comes before the
  // program follows it waits here, then each comes as it arrives. A line's
  // number that skips one stands for a blank line of the recording, whose
  // event, having no data, a browser never dispatches. A lost connection is
  // made again by the browser, from the line after the last one
  // (Last-Event-ID); a stream the browser gives up on is asked for again
  // after a pause that doubles up to 10 seconds, unless the server knows no
  // such game.

  const LIVE_LINE_MOST = TENLANES_LIMITS.RECORDING_LINE_MAX + 1;  // a character past the longest line a recording may hold
  const LIVE_FIRST_PAUSE_MS = 500;
  const LIVE_LONGEST_PAUSE_MS = 10000;
  // What a player may be doing, as src/protocol/live_status.h names it, in its order.
  const LIVE_STATUS_WORDS = ['playing', 'waiting', 'placing', 'paused', 'help', 'away'];
  // The wave a player may say, at most (src/protocol/limits.h).
  const LIVE_WAVE_MAX = 1000000;
  if (liveMatch) {
    const id = liveMatch[2];
    const streamUrl = `${home}api/live/${id}`;
    window.tenlanesWatching = true;
    const waiting = [];  // [what, argument] that came before the program follows
    let follower = null;
    let over = false;
    let lastLine = 0;
    let pause = LIVE_FIRST_PAUSE_MS;
    let wave = null;  // the wave the player last said, once it has
    // A follower that takes no status or link (an older program's) is not told them.
    const give = (what, argument) => (follower ? follower[what]?.(argument) : waiting.push([what, argument]));
    function stop(why) {
      if (over) return;
      over = true;
      give('over', why);
    }
    // What the server says of the game's end, under the picture.
    function tellEnd(data) {
      let end = null;
      try {
        end = JSON.parse(data);
      } catch (e) {
        end = null;
      }
      const notice = window.Module && window.Module.tenlanesPage && window.Module.tenlanesPage.showNotice;
      if (!notice || end === null || typeof end !== 'object') return;
      if (typeof end.url === 'string' && /^\/games\/\d{1,19}$/.test(end.url))
        notice(`The game has ended: the server keeps it at ${location.origin}${home}${end.url.slice(1)}`);
      else if (typeof end.refused === 'string') notice(`The game has ended; the server refused it: ${end.refused}`);
      else if (end.abandoned === true) notice('The game has ended: its player went away.');
    }
    function listen() {
      const source = new EventSource(streamUrl);
      source.onmessage = (event) => {
        if (over) return;
        pause = LIVE_FIRST_PAUSE_MS;
        if (!/^\d{1,9}$/.test(event.lastEventId)) {
          source.close();
          stop('the server sent a line without its number');
          return;
        }
        const number = Number(event.lastEventId);
        if (number <= lastLine) return;  // sent again, to a new stream
        lastLine = number;
        const text = event.data;
        give('line', [number, text.length > LIVE_LINE_MOST ? text.slice(0, LIVE_LINE_MOST) : text]);
      };
      source.addEventListener('reads', (event) => {
        if (!over && /^\d{1,9}$/.test(event.data)) give('reads', Number(event.data));
      });
      source.addEventListener('status', (event) => {
        if (!over && LIVE_STATUS_WORDS.includes(event.data)) give('status', event.data);
      });
      source.addEventListener('wave', (event) => {
        if (over || !/^[1-9]\d{0,6}$/.test(event.data) || Number(event.data) > LIVE_WAVE_MAX) return;
        wave = Number(event.data);
        window.dispatchEvent(new CustomEvent('tenlanes-live-wave', {detail: wave}));
      });
      source.onopen = () => give('link', false);
      source.addEventListener('end', (event) => {
        source.close();
        if (over) return;
        stop('');
        tellEnd(event.data);
      });
      source.onerror = () => {
        if (over) return;
        give('link', true);
        if (source.readyState !== EventSource.CLOSED) return;
        // Refused: a game the server does not know is the same answer again.
        // Its status alone is asked for; a stream that answers is let go.
        const asking = new AbortController();
        fetch(streamUrl, {signal: asking.signal, cache: 'no-store'})
          .then((response) => {
            asking.abort();
            return response.status;
          }, () => 0)
          .then((status) => {
            if (status === 404) return stop(`the server has no game ${id}`);
            setTimeout(listen, pause);
            pause = Math.min(pause * 2, LIVE_LONGEST_PAUSE_MS);
            return undefined;
          });
      };
    }
    listen();
    // The program follows the game from here on: `to` takes line([number,
    // text]), reads(count), status(word), link(lost) and over(why), why empty
    // at the game's end.
    window.tenlanesLiveGame = {
      wave: () => wave,
      follow(to) {
        follower = to;
        for (const [what, argument] of waiting.splice(0)) to[what]?.(argument);
      },
    };
  }

  // ---- The day's game, worked out from the date alone -----------------------

  // The high 32 bits of SplitMix64's output for the days since 1970-01-01
  // (UTC), as tenlanes --daily-seed prints it.
  function dailySeed(date) {
    const mask = (1n << 64n) - 1n;
    let x = BigInt(Math.floor(date.getTime() / 86400000));
    x = (x + 0x9e3779b97f4a7c15n) & mask;
    x = ((x ^ (x >> 30n)) * 0xbf58476d1ce4e5b9n) & mask;
    x = ((x ^ (x >> 27n)) * 0x94d049bb133111ebn) & mask;
    x ^= x >> 31n;
    return Number(x >> 32n);
  }

  function showToday(day, seed) {
    const link = document.getElementById('today');
    link.href = `${home}?seed=${seed}`;
    link.textContent = "Today's game";
    link.title = `${day}: seed ${seed}`;
    document.getElementById('today-note').textContent = ` (${day}, seed ${seed})`;
  }
  const now = new Date();
  showToday(now.toISOString().slice(0, 10), dailySeed(now));

  // ---- The seed field -------------------------------------------------------

  const seedForm = document.getElementById('seed-form');
  seedForm.action = home;
  const shownSeed = new URLSearchParams(location.search).get('seed');
  if (shownSeed !== null && /^\d{1,10}$/.test(shownSeed)) document.getElementById('seed-field').value = shownSeed;

  // ---- Tables ---------------------------------------------------------------

  function cell(row, text) {
    const td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
    return td;
  }
  // A player's name, linked to the player's games (/players/NAME): the
  // name percent-encoded in the address and put in as text.
  function nameCell(row, name) {
    const link = document.createElement('a');
    link.href = `${home}players/${encodeURIComponent(name)}`;
    link.textContent = name;
    link.className = 'player';
    cell(row, '').appendChild(link);
  }
  // A table of games from /api/scores: every text the server gives is put
  // in as text, never as markup.
  function fillTable(table, games) {
    const body = table.tBodies[0];
    body.textContent = '';
    if (!Array.isArray(games) || games.length === 0) {
      const row = body.insertRow();
      const td = cell(row, 'No games scored yet');
      td.colSpan = table.tHead.rows[0].cells.length;
      td.className = 'empty';
      return;
    }
    games.forEach((g, i) => {
      const row = body.insertRow();
      cell(row, String(i + 1));
      nameCell(row, String(g.name));
      cell(row, String(g.waves));
      cell(row, String(g.seed));
      cell(row, String(g.day));
      const link = document.createElement('a');
      link.href = `${home}games/${encodeURIComponent(String(g.game))}`;
      link.textContent = 'Watch';
      link.className = 'watch';
      cell(row, '').appendChild(link);
    });
  }
  function loadTable(id, query) {
    return fetch(`${home}api/scores${query}`)
      .then((response) => (response.ok ? response.json() : []))
      .catch(() => [])
      .then((games) => fillTable(document.getElementById(id), games.slice(0, PAGE_SIZE)));
  }
  let today = null;
  function loadTables() {
    return Promise.all([loadTable('online-scores', ''), today ? loadTable('daily-scores', `?day=${today}`) : null]);
  }

  // ---- Submitting a game ----------------------------------------------------

  // The player keeps one secret in this browser, 256 random bits, never
  // sent; the server gets a token of its own derived from it and the
  // server's origin, the first 128 bits of HMAC-SHA-256(secret, origin), as
  // tenlanes derives its own (player_files/player_token.h), so that a token
  // one server has seen is worth nothing on another. Web Crypto, which
  // derives it, is there only on https:// and on this machine: elsewhere
  // no token is sent, for it would cross the network in the clear.
  const hexOf = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  function playerSecret() {
    let secret = localStorage.getItem('tenlanes.secret');
    if (secret === null || !/^[0-9a-f]{64}$/.test(secret)) {
      const bits = new Uint8Array(32);
      crypto.getRandomValues(bits);
      secret = hexOf(bits);
      localStorage.setItem('tenlanes.secret', secret);
    }
    return secret;
  }
  async function serverToken(secret, origin) {
    if (!window.isSecureContext || !crypto.subtle)
      throw new Error('this page is not on https:// or this machine: a player token would cross the network in the clear');
    const text = new TextEncoder();
    const key = await crypto.subtle.importKey('raw', text.encode(secret), {name: 'HMAC', hash: 'SHA-256'}, false, ['sign']);
    return hexOf(new Uint8Array(await crypto.subtle.sign('HMAC', key, text.encode(origin))).slice(0, 16));
  }
  window.tenlanesServerToken = serverToken;
  // The headers that say whose a game is. The token this browser sent
  // before tokens were per server (kept as "tenlanes.token", only ever sent
  // here, for the page's storage is its origin's) goes beside the new one
  // until the server has answered, which moves its names to the new token.
  async function tokenHeaders() {
    const headers = {'Content-Type': 'text/plain; charset=utf-8',
                     Authorization: `Bearer ${await serverToken(playerSecret(), location.origin)}`};
    const former = localStorage.getItem('tenlanes.token');
    if (former !== null && /^[0-9a-f]{32}$/.test(former)) headers['X-Former-Token'] = former;
    return headers;
  }
  function answeredWith(headers) {
    if (headers['X-Former-Token'] !== undefined) localStorage.removeItem('tenlanes.token');
  }
  // The newest recording in this browser that ended with a score: the game
  // in play once it has ended, else a kept one. A game has a score when the
  // game left in play had begun its first wave (no note says otherwise
  // before the end line) or was quit right after a game was lost; a game
  // opened and quit at once has none, and the server would refuse it.
  function newestFinishedRecording() {
    const finished = (text) => typeof text === 'string' && /^end \d+ /m.test(text) &&
      (!text.includes('\n# the game left in play had not begun its first wave\nend ') ||
       /^end \d+ defeat-and-quit$/m.test(text));
    const current = window.tenlanes && window.tenlanes.recording();
    if (current && finished(current.text)) return current;
    let names = [];
    try {
      names = JSON.parse(localStorage.getItem('tenlanes.recordings')) || [];
    } catch (e) {
      names = [];
    }
    for (const name of names.slice().reverse()) {
      const text = localStorage.getItem('tenlanes.recording.' + name);
      if (finished(text)) return {name, text};
    }
    return null;
  }

  const submitStatus = document.getElementById('submit-status');
  const nameField = document.getElementById('player-name');
  nameField.value = localStorage.getItem('tenlanes.name') || '';
  function say(text, gamePath) {
    submitStatus.textContent = text;
    if (gamePath) {
      const link = document.createElement('a');
      link.href = home + gamePath.replace(/^\//, '');
      link.textContent = 'Watch it';
      submitStatus.append(' ', link);
    }
  }
  // The name in the field, kept for next time; null (and why, through
  // `tell`) when it is not one a server takes.
  function chosenName(tell) {
    const name = nameField.value.trim();
    if (name === '' || [...name].length > 24 || /[\u0000-\u001f\u007f-\u009f]/.test(name)) {
      tell('Your name: 1 to 24 characters.');
      return null;
    }
    localStorage.setItem('tenlanes.name', name);
    return name;
  }
  function submit() {
    const name = chosenName(say);
    if (name === null) return;
    const game = newestFinishedRecording();
    if (!game) {
      say('No finished game with a score to submit yet: a game ends when you quit it (q), ' +
          'and has a score once its first wave has begun.');
      return;
    }
    say(`Sending ${game.name}...`);
    tokenHeaders()
      .catch((error) => {
        say(`Not sent: ${error.message}.`);
        return null;
      })
      .then((headers) => headers && fetch(`${home}api/games?name=${encodeURIComponent(name)}`, {
        method: 'POST',
        headers,
        body: game.text,
      })
        .then((response) => {
          answeredWith(headers);
          return response;
        })
        .then((response) => response.json().catch(() => ({})).then((answer) => ({response, answer})))
      .then(({response, answer}) => {
        if (response.status === 200 || response.status === 201) {
          const what = response.status === 200 ? 'The server had this game already:' : 'Accepted:';
          say(`${what} place ${answer.place}, ${answer.waves} ${answer.waves === 1 ? 'wave' : 'waves'}.`, String(answer.url || ''));
          return loadTables();
        }
        const reason = typeof answer.error === 'string' ? answer.error : `the server answered ${response.status}`;
        say(`Not accepted: ${reason}`);
        return null;
      })
      .catch(() => say('The server cannot be reached.')));
  }
  document.getElementById('submit-game').addEventListener('click', submit);

  // ---- Sharing the game in play ---------------------------------------------
  //
  // Asked for, the game in play goes to the server line by line as the page
  // stores its recording, so that anyone can watch it there as it is played
  // (/live/ID), as tenlanes --share sends a terminal's game: POST
  // api/live?name=NAME with the lines up to the seed line starts it, then
  // POST api/live/ID?from=K&reads=R sends lines K, K+1, ... with the key
  // reads made so far, every 200 ms while they advance (a key's line at
  // once), and &wave=N, the wave the game is on, and &status=WORD, what the
  // player is doing, as soon as they change, beside the lines, never among
  // them. A request
  // that fails is tried again after a pause that doubles up to 10 seconds,
  // from the line after the last the server confirmed (a 409 says which that
  // is). The game never waits for any of it.

  const SHARE_BODY_MAX = TENLANES_LIMITS.SHARE_BODY_MAX;  // the lines one request carries at most
  const SHARE_KEPT_MAX = TENLANES_LIMITS.GAME_BYTES_MAX;  // what a server holds of a live game
  const SHARE_CLOCK_MS = 200;
  const SHARE_STILL_HERE_MS = 5 * 60 * 1000;
  const SHARE_FIRST_PAUSE_MS = 500;
  const SHARE_LONGEST_PAUSE_MS = 10000;
  const shareStatus = document.getElementById('share-status');
  const shareButton = document.getElementById('share-game');
  const live = {
    name: '', lines: [], partial: '', bytes: 0, seedLine: 0, confirmed: 0, game: null, readsSent: 0, statusSent: 'playing',
    waveSent: 0,
    sending: false, timer: null, pause: SHARE_FIRST_PAUSE_MS, retryAt: 0, lastSent: 0, ended: false, stopped: false,
    headers: null,
  };
  function tellSharing(text, path, linkText) {
    shareStatus.textContent = text;
    if (path) {
      const link = document.createElement('a');
      link.href = home + path.replace(/^\//, '');
      link.textContent = linkText || link.href;
      shareStatus.append(' ', link);
    }
  }
  function stopSharing(why) {
    live.stopped = true;
    tellSharing(`Sharing stopped: ${why}. Submit the game once it has ended to put it on the table.`);
  }
  // The key reads the game has made. The page runs the game and its script
  // on one thread, and a read's key line is stored in the same turn as the
  // read is counted: every read counted here has its line among those given.
  function readsSoFar() {
    try {
      return Number(window.Module._tenlanes_reads_so_far()) || 0;
    } catch (e) {
      return 0;
    }
  }
  // What the player is doing, as the program says it (a place in
  // LIVE_STATUS_WORDS).
  function statusSoFar() {
    try {
      return LIVE_STATUS_WORDS[Number(window.Module._tenlanes_player_status())] || 'playing';
    } catch (e) {
      return 'playing';
    }
  }
  // The wave the game is on, as the program's record has it between its
  // turns; 0 before the game has begun (and none past what a server takes).
  function waveSoFar() {
    try {
      const wave = Number(window.Module._tenlanes_wave_so_far()) || 0;
      return Number.isSafeInteger(wave) && wave > 0 && wave <= LIVE_WAVE_MAX ? wave : 0;
    } catch (e) {
      return 0;
    }
  }
  function shareLines(text) {
    if (live.stopped) return;
    const parts = (live.partial + text).split('\n');
    live.partial = parts.pop();
    for (const part of parts) {
      const line = part + '\n';
      if (live.bytes + line.length > SHARE_KEPT_MAX) {
        live.lines = [];
        stopSharing(`the game grew past ${TENLANES_LIMITS.GAME_BYTES_MAX_WORDS}, the most a live game may hold`);
        return;
      }
      live.lines.push(line);
      live.bytes += line.length;
      if (live.seedLine === 0 && line.startsWith('seed ')) live.seedLine = live.lines.length;
    }
    sendShared();
  }
  function sendLater(ms) {
    if (live.timer === null) live.timer = setTimeout(() => { live.timer = null; sendShared(); }, Math.max(0, ms));
  }

  function pauseSharing(why, retryAfter) {
    let wait = live.pause;
    if (Number.isInteger(retryAfter) && retryAfter > 0) wait = Math.max(wait, Math.min(retryAfter * 1000, 60000));
    live.retryAt = Date.now() + wait;
    live.pause = Math.min(live.pause * 2, SHARE_LONGEST_PAUSE_MS);
    if (!live.game) tellSharing(`${why}: trying again...`);
  }
  const count = (n) => (Number.isSafeInteger(n) && n >= 0 ? n : null);
  function sendShared() {
    if (live.sending || live.stopped || live.ended) return;
    const now = Date.now();
    if (now < live.retryAt) return sendLater(live.retryAt - now);
    let first = live.confirmed + 1;
    let last;
    let url;
    let reads = 0;
    let status = '';
    let wave = 0;
    if (live.game === null) {
      if (live.seedLine === 0) return undefined;
      first = 1;
      last = live.seedLine;
      url = `${home}api/live?name=${encodeURIComponent(live.name)}`;
    } else {
      reads = readsSoFar();
      status = statusSoFar();
      wave = waveSoFar();
      if (wave === live.waveSent) wave = 0;
      if (first > live.lines.length) {
        // Only the clock: when the reads have moved, what the player does
        // or the wave when they change, or now and then.
        const clockDue = (reads > live.readsSent && now >= live.lastSent + SHARE_CLOCK_MS) ||
                         status !== live.statusSent || wave > 0;
        if (!clockDue && now < live.lastSent + SHARE_STILL_HERE_MS) return sendLater(SHARE_CLOCK_MS);
      }
      last = first - 1;
      let size = 0;
      while (last < live.lines.length && (last < first || size + live.lines[last].length <= SHARE_BODY_MAX))
        size += live.lines[last++].length;
      url = `${home}api/live/${live.game}?from=${first}${reads > 0 ? `&reads=${reads}` : ''}` +
            `${wave > 0 ? `&wave=${wave}` : ''}${status !== live.statusSent ? `&status=${status}` : ''}`;
    }
    const body = live.lines.slice(first - 1, last).join('');
    live.sending = true;
    live.lastSent = now;
    // A short request outlives the page (a new game reloads it).
    tokenHeaders()
      .catch((error) => {
        stopSharing(error.message);
        return null;
      })
      .then((headers) => {
        if (!headers) return undefined;
        live.headers = headers;  // for the lines sent once more as the page goes away
        return fetch(url, {method: 'POST', headers, body, keepalive: body.length < 60000})
          .then((response) => {
            answeredWith(headers);
            return response.json().catch(() => null)
              .then((answer) => takeAnswer(response, answer, last, reads, url.includes('&status=') ? status : '', wave));
          })
          .catch(() => pauseSharing('The server cannot be reached'));
      })
      .finally(() => {
        live.sending = false;
        sendShared();
      });
    return undefined;
  }
  function takeAnswer(response, answer, last, reads, playerStatus, wave) {
    const status = response.status;
    const fields = answer !== null && typeof answer === 'object' && !Array.isArray(answer) ? answer : {};
    const confirmed = count(fields.confirmed);
    const said = typeof fields.error === 'string' ? fields.error : `the server answered ${status}`;
    if (live.game === null && (status === 201 || status === 200)) {
      if (typeof fields.game !== 'string' || !/^[0-9a-f]{16}$/.test(fields.game) || confirmed === null ||
          confirmed > last)
        return pauseSharing('The server\'s answer is not a live game\'s');
      live.game = fields.game;
      live.confirmed = confirmed;
      tellSharing('Shared: anyone can watch this game as it is played at', `live/${live.game}`);
    } else if (live.game !== null && status === 200) {
      if (confirmed === null || confirmed > last) return pauseSharing('The server\'s answer is not its own');
      live.confirmed = confirmed;
      live.readsSent = Math.max(live.readsSent, reads);
      if (playerStatus) live.statusSent = playerStatus;
      if (wave > 0) live.waveSent = wave;
      if (fields.ended === true) {
        live.ended = true;
        const game = fields.game !== null && typeof fields.game === 'object' ? fields.game : {};
        if (typeof fields.refused === 'string') tellSharing(`The server refused the game: ${fields.refused}`);
        else if (typeof game.url === 'string' && /^\/games\/\d{1,19}$/.test(game.url))
          tellSharing(`The game has ended${count(game.place) ? `, place ${game.place}` : ''}:`, game.url, 'Watch it');
      }
    } else if (live.game !== null && status === 409) {
      if (confirmed === null || confirmed > live.lines.length) return pauseSharing('The server\'s answer is not its own');
      // The server holds fewer lines than were sent from: the rest again.
      if (confirmed === live.confirmed) return pauseSharing('The server keeps asking for the same line');
      live.confirmed = confirmed;
      return undefined;
    } else if (status === 408 || status === 429 || status >= 500) {
      return pauseSharing(`Not shared yet: ${said}`, Number(response.headers.get('Retry-After')));
    } else {
      return stopSharing(said);
    }
    live.pause = SHARE_FIRST_PAUSE_MS;
    return undefined;
  }
  // What the server has not confirmed goes once more as the page goes away.
  addEventListener('pagehide', () => {
    if (live.game === null || live.headers === null || live.stopped || live.ended || live.confirmed >= live.lines.length)
      return;
    const body = live.lines.slice(live.confirmed).join('');
    if (body.length < 60000)
      fetch(`${home}api/live/${live.game}?from=${live.confirmed + 1}`,
            {method: 'POST', headers: live.headers, body, keepalive: true}).catch(() => null);
  });
  function share() {
    const name = chosenName(tellSharing);
    if (name === null) return;
    const page = window.Module && window.Module.tenlanesPage;
    const current = window.tenlanes && window.tenlanes.recording();
    if (!page || !current || current.text === '') {
      tellSharing('There is no game in play to share yet.');
      return;
    }
    live.name = name;
    shareButton.disabled = true;
    tellSharing('Sharing...');
    // The lines so far, then each as the page stores it.
    const store = page.recordLine;
    page.recordLine = (text) => {
      store(text);
      shareLines(text);
    };
    shareLines(current.text);
  }
  shareButton.addEventListener('click', share);
  // A recording watched is not a game in play.
  if (window.tenlanesWatching === true || new URLSearchParams(location.search).has('watch'))
    document.getElementById('sharing').hidden = true;

  // ---- Is there a server? ---------------------------------------------------

  let checked = false;
  fetch(`${home}api/daily`)
    .then((response) => (response.ok ? response.json() : null))
    .then((daily) => {
      if (!daily || typeof daily.day !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(daily.day) ||
          !Number.isInteger(daily.seed))
        return null;
      today = daily.day;
      showToday(daily.day, daily.seed);
      document.getElementById('online').hidden = false;
      return loadTables();
    })
    .catch(() => null)
    .then(() => { checked = true; });

  // For tests: whether the page has looked for its server and found it
  // (with its tables loaded), and the day's seed.
  window.tenlanesOnline = {
    checked: () => checked,
    online: () => !document.getElementById('online').hidden,
    dailySeed: (iso) => dailySeed(new Date(iso)),
  };
})();
