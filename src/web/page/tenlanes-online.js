// The page's online side, when a Ten Lanes server serves it: a finished game
// sent to the server's table with one button, the tables of all games and of
// the day's game, each game linked to its viewer (/games/ID), where the page
// fetches the recording and plays it. Served as static files elsewhere, the
// page finds no server and shows none of it. The day's game and the seed
// field work anywhere. Loaded before tenlanes-page.js, so that a game to
// watch is being fetched before the program starts.
'use strict';

(function () {
  // The page's own folder: "/" for "/" and for "/games/7"; the folder the
  // page lies in when a proxy serves it under a path of its own.
  const watchedMatch = location.pathname.match(/^(.*\/)games\/(\d{1,19})$/);
  const home = watchedMatch ? watchedMatch[1] : location.pathname.replace(/[^/]*$/, '');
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
      cell(row, String(g.name));
      cell(row, String(g.waves));
      cell(row, String(g.seed));
      cell(row, String(g.day));
      const link = document.createElement('a');
      link.href = `${home}games/${encodeURIComponent(String(g.game))}`;
      link.textContent = 'Watch';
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

  function playerToken() {
    let token = localStorage.getItem('tenlanes.token');
    if (token === null || !/^[0-9a-f]{32}$/.test(token)) {
      const bits = new Uint8Array(16);
      crypto.getRandomValues(bits);
      token = Array.from(bits, (b) => b.toString(16).padStart(2, '0')).join('');
      localStorage.setItem('tenlanes.token', token);
    }
    return token;
  }
  // The newest recording in this browser that ended: the game in play once
  // it has ended, else a kept one.
  function newestFinishedRecording() {
    const finished = (text) => typeof text === 'string' && /^end \d+ /m.test(text);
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
  function submit() {
    const name = nameField.value.trim();
    if (name === '' || [...name].length > 24 || /[\u0000-\u001f\u007f-\u009f]/.test(name)) {
      say('Your name: 1 to 24 characters.');
      return;
    }
    localStorage.setItem('tenlanes.name', name);
    const game = newestFinishedRecording();
    if (!game) {
      say('No finished game to submit yet: a game ends when you quit it (q).');
      return;
    }
    say(`Sending ${game.name}...`);
    fetch(`${home}api/games?name=${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: {'Content-Type': 'text/plain; charset=utf-8', Authorization: `Bearer ${playerToken()}`},
      body: game.text,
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
      .catch(() => say('The server cannot be reached.'));
  }
  document.getElementById('submit-game').addEventListener('click', submit);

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
