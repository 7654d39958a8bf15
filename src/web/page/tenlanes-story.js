// A game's story on its pages, when a Ten Lanes server serves them: at
// /games/ID whose game it is, its waves, seed and day, when it was played,
// and plots of what the server's replay saw, wave by wave (gold and wood;
// lives and the most enemies on the field at once; where the lives were
// lost, lane by lane), drawn as SVG from GET api/games/ID/story, which the
// server keeps with the game; at /live/ID the same header from the list of
// games being played (GET api/live), its waves so far as the player says
// them, following the game's stream as they change; and on the page's own
// address the games being played now, best wave first (as the server lists
// them), each a link to watch it. Every text the
// server gives goes in as text. Served as plain files, the page finds none
// of it and shows none.
'use strict';

(function () {
  const gameMatch = location.pathname.match(/^(.*\/)games\/(\d{1,19})$/);
  const liveMatch = location.pathname.match(/^(.*\/)live\/([0-9a-f]{16})$/);
  const home = gameMatch ? gameMatch[1] : liveMatch ? liveMatch[1] : location.pathname.replace(/[^/]*$/, '');
  const SVG = 'http://www.w3.org/2000/svg';
  const LANES = 10;
  const LIVE_REFRESH_MS = 20000;

  const isCount = (n) => Number.isSafeInteger(n) && n >= 0;
  const isWhole = (n) => Number.isSafeInteger(n);
  const isText = (s) => typeof s === 'string';

  function element(tag, text, attributes) {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, value);
    return e;
  }
  function svg(tag, attributes, text) {
    const e = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, String(value));
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // The day's game a seed is, if it is the seed of the day it was played or
  // of the day before (a game of the day may be sent the next day).
  function dayOfSeed(seed, day) {
    const online = window.tenlanesOnline;
    if (!online || !/^\d{4}-\d{2}-\d{2}$/.test(day)) return null;
    const played = Date.parse(`${day}T00:00:00Z`);
    for (const back of [0, 1]) {
      const iso = new Date(played - back * 86400000).toISOString();
      if (online.dailySeed(iso) === seed) return iso.slice(0, 10);
    }
    return null;
  }

  // "NAME's game", then its facts, one after another.
  function showHeader(title, facts) {
    const head = document.getElementById('story-head');
    head.replaceChildren(element('h1', title), element('p', facts.filter(Boolean).join(' · ')));
    head.hidden = false;
  }

  // ---- The plots ------------------------------------------------------------

  const WIDTH = 640, HEIGHT = 200, LEFT = 56, RIGHT = 12, TOP = 12, BOTTOM = 28;

  // Lines of [wave, value] points over the waves, with their scale and names.
  function linePlot(label, series, lastWave) {
    const plot = svg('svg', {viewBox: `0 0 ${WIDTH} ${HEIGHT}`, role: 'img', 'aria-label': label,
                             class: 'plot', 'data-plot': label});
    plot.append(svg('title', {}, label));
    const values = series.flatMap((s) => s.points.map((p) => p[1]));
    const low = Math.min(0, ...values), high = Math.max(1, ...values);
    const x = (wave) => LEFT + (WIDTH - LEFT - RIGHT) * (lastWave > 0 ? wave / lastWave : 0);
    const y = (value) => TOP + (HEIGHT - TOP - BOTTOM) * (1 - (value - low) / (high - low));
    // The axes, and their ends' numbers.
    plot.append(svg('line', {x1: LEFT, y1: y(low), x2: WIDTH - RIGHT, y2: y(low), stroke: '#777'}),
                svg('line', {x1: LEFT, y1: TOP, x2: LEFT, y2: HEIGHT - BOTTOM, stroke: '#777'}),
                svg('text', {x: LEFT - 4, y: y(high) + 4, 'text-anchor': 'end', fill: '#bbb', 'font-size': 11},
                    String(high)),
                svg('text', {x: LEFT - 4, y: y(low), 'text-anchor': 'end', fill: '#bbb', 'font-size': 11},
                    String(low)),
                svg('text', {x: x(0), y: HEIGHT - 10, fill: '#bbb', 'font-size': 11}, '0'),
                svg('text', {x: WIDTH - RIGHT, y: HEIGHT - 10, 'text-anchor': 'end', fill: '#bbb', 'font-size': 11},
                    `wave ${lastWave}`));
    series.forEach((s, i) => {
      plot.append(svg('polyline', {points: s.points.map(([w, v]) => `${x(w).toFixed(1)},${y(v).toFixed(1)}`).join(' '),
                                   fill: 'none', stroke: s.colour, 'stroke-width': 2, 'data-series': s.name}));
      plot.append(svg('text', {x: LEFT + 8 + i * 150, y: TOP + 10, fill: s.colour, 'font-size': 12}, s.name));
    });
    return plot;
  }

  // The lives lost in each lane, the top lane first, as the field has them.
  function lanePlot(rows) {
    const label = 'Lives lost by lane';
    const lost = Array(LANES).fill(0);
    for (const r of rows) r.livesLost.forEach((n, lane) => { lost[lane] += n; });
    const height = 24 + LANES * 16;
    const plot = svg('svg', {viewBox: `0 0 ${WIDTH} ${height}`, role: 'img', 'aria-label': label, class: 'plot',
                             'data-plot': label});
    plot.append(svg('title', {}, label));
    const most = Math.max(1, ...lost);
    lost.forEach((n, lane) => {
      const top = 8 + lane * 16;
      plot.append(svg('text', {x: LEFT - 4, y: top + 11, 'text-anchor': 'end', fill: '#bbb', 'font-size': 11},
                      `lane ${lane + 1}`),
                  svg('rect', {x: LEFT, y: top, height: 12, width: ((WIDTH - LEFT - 60) * n / most).toFixed(1),
                               fill: '#e55', 'data-lane': lane + 1, 'data-lost': n}),
                  svg('text', {x: LEFT + (WIDTH - LEFT - 60) * n / most + 4, y: top + 11, fill: '#bbb',
                               'font-size': 11}, String(n)));
    });
    return plot;
  }

  // A row as the server gives it, or null.
  function storyRow(r) {
    const stocks = (s) => s && typeof s === 'object' && isWhole(s.gold) && isWhole(s.wood) && isWhole(s.lives);
    if (!r || typeof r !== 'object' || !isCount(r.first) || !isCount(r.last) || r.last < r.first ||
        !stocks(r.start) || !stocks(r.end) || !isCount(r.mostOnField) || !Array.isArray(r.livesLost) ||
        r.livesLost.length !== LANES || !r.livesLost.every(isCount) || !isText(r.ended))
      return null;
    return r;
  }

  function showPlots(rows) {
    const story = document.getElementById('story');
    const lastWave = rows[rows.length - 1].last;
    // Each row's end at its last wave, after its first's start before wave 1.
    const points = (take) => [[rows[0].first - 1, take(rows[0].start)], ...rows.map((r) => [r.last, take(r.end)])];
    const lost = rows.reduce((n, r) => n + r.livesLost.reduce((a, b) => a + b, 0), 0);
    story.replaceChildren(
      element('h2', 'The game as it went'),
      linePlot('Gold and wood', [{name: 'gold', colour: '#fd4', points: points((s) => s.gold)},
                                 {name: 'wood', colour: '#a73', points: points((s) => s.wood)}], lastWave),
      linePlot('Lives and enemies on the field',
               [{name: 'lives', colour: '#5d5', points: points((s) => s.lives)},
                {name: 'most enemies on the field', colour: '#e55',
                 points: [[rows[0].first - 1, 0], ...rows.map((r) => [r.last, r.mostOnField])]}], lastWave),
      element('h2', lost === 0 ? 'No life was lost' : `Where the ${lost === 1 ? 'life was' : `${lost} lives were`} lost`),
      lanePlot(rows));
    story.hidden = false;
  }

  // ---- A game of the server's -----------------------------------------------

  if (gameMatch) {
    fetch(`${home}api/games/${gameMatch[2]}/story`)
      .then((response) => (response.ok ? response.json() : null))
      .then((g) => {
        if (!g || !isText(g.name) || !isCount(g.waves) || !isCount(g.seed) || !isText(g.day) || !isText(g.submitted))
          return;
        const day = dayOfSeed(g.seed, g.day);
        showHeader(`${g.name}'s game`, [
          `${g.waves} ${g.waves === 1 ? 'wave' : 'waves'}`, `seed ${g.seed}`,
          day ? `the game of ${day}` : null, `played ${g.submitted.replace('T', ' ').replace(/Z$/, ' UTC')}`]);
        const rows = g.story && Array.isArray(g.story.rows) ? g.story.rows.map(storyRow) : null;
        if (rows && rows.length > 0 && rows.every(Boolean)) {
          showPlots(rows);
        } else {
          const story = document.getElementById('story');
          story.replaceChildren(element('p', g.story === null
            ? 'The plots of this game were not kept: the server stored it before it kept what its replays saw.'
            : 'This game has no plots.'));
          story.hidden = false;
        }
      })
      .catch(() => null);
  }

  // ---- Games being played ---------------------------------------------------

  // The games the server is playing now, each as the list gives it, or null.
  function playing() {
    return fetch(`${home}api/live`, {cache: 'no-store'})
      .then((response) => (response.ok ? response.json() : null))
      .then((list) => (Array.isArray(list)
        ? list.filter((g) => g && isText(g.game) && /^[0-9a-f]{16}$/.test(g.game) && isText(g.name) &&
                             isCount(g.seed))
        : null))
      .catch(() => null);
  }
  // Its waves so far, where the list says them.
  const wavesOf = (g) => (isCount(g.waves) ? g.waves : null);

  if (liveMatch) {
    // The player's own claim, newer from the game's stream than from the list.
    const streamed = () => (window.tenlanesLiveGame ? window.tenlanesLiveGame.wave() : null);
    let shown = null;  // the game as the list gave it
    const showLive = () => {
      if (!shown) return;
      const waves = streamed() ?? wavesOf(shown);
      showHeader(`${shown.name}'s game, being played`, [
        waves === null ? null : `${waves} ${waves === 1 ? 'wave' : 'waves'} so far`, `seed ${shown.seed}`,
        isText(shown.started) ? `started ${shown.started.replace('T', ' ').replace(/Z$/, ' UTC')}` : null]);
    };
    addEventListener('tenlanes-live-wave', showLive);
    playing().then((list) => {
      shown = (list && list.find((one) => one.game === liveMatch[2])) || null;
      showLive();
    });
  }

  if (!gameMatch && !liveMatch) {
    const section = document.getElementById('playing-now');
    const refresh = () => playing().then((list) => {
      if (!list) return;
      // Best wave first; a wave's games as the server lists them (the
      // newest first).
      list.sort((a, b) => (wavesOf(b) ?? -1) - (wavesOf(a) ?? -1));
      const items = list.map((g) => {
        const item = element('li');
        const waves = wavesOf(g);
        item.append(element('a', `${g.name}'s game`, {href: `${home}live/${g.game}`}),
                    ` · ${waves === null ? '' : `wave ${waves} · `}seed ${g.seed}`);
        return item;
      });
      const empty = element('li', 'No game is being played now.', {class: 'empty'});
      section.querySelector('ul').replaceChildren(...(items.length ? items : [empty]));
      section.hidden = false;
    });
    refresh();
    setInterval(refresh, LIVE_REFRESH_MS);
  }
})();
