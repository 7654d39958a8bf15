// The page served by the real tenlanes-server, in headless Chromium: a game
// played in the page is submitted with one button, shows in the server's
// tables with a link to its viewer, and plays there from the server's copy;
// the day's game and the seed field; a phone's width. Served as plain static
// files, the page finds no server and offers only what works without one.
//   TENLANES_WEB_PAGE   the page's folder (build/web)
//   TENLANES_SERVER     tenlanes-server
//   TENLANES_GAME       tenlanes, for the day's seed
//   CHROMIUM            the browser (default /usr/bin/chromium)
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {chmodSync, chownSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {createInterface} from 'node:readline';
import {gatherProblems, launchChromium} from './chromium.mjs';

import {serveFolder} from '../../tools/web-serve.mjs';

const pageFolder = process.env.TENLANES_WEB_PAGE;
const serverProgram = process.env.TENLANES_SERVER;
const gameProgram = process.env.TENLANES_GAME;
// What the server keeps of a recording the game's writer made: the
// header's first line and the lines the game reads (as
// tests/server/kept_form.awk says it for the shell tests).
function keptForm(text) {
  return text.split('\n').filter((line, i) => (i === 0 && line.startsWith('#')) || !/^[ \t]*(#|$)/.test(line))
    .map((line) => `${line}\n`).join('');
}
const WAIT_MS = 60000;

let server;       // the tenlanes-server process
let serverUrl;    // http://127.0.0.1:PORT/
let staticServer;
let staticUrl;
let browser;
const scratch = mkdtempSync(join(tmpdir(), 'tenlanes-online-'));

// The server refuses to run as root: as root it runs as nobody, with its
// database in a folder of nobody's.
function startServer() {
  const data = join(scratch, 'server');
  mkdirSync(data);
  let command = serverProgram;
  let args = ['--listen', '127.0.0.1:0', '--database', join(data, 'games.sqlite'), '--site', pageFolder,
              '--uploads-per-minute', '0', '--live-games-per-player', '10'];  // every player here is at 127.0.0.1
  if (process.getuid() === 0) {
    const nobody = Number(execFileSync('id', ['-u', 'nobody'], {encoding: 'utf8'}).trim());
    chownSync(data, nobody, -1);
    chmodSync(scratch, 0o755);
    args = ['--reuid=nobody', '--regid=nogroup', '--clear-groups', command, ...args];
    command = 'setpriv';
  }
  server = spawn(command, args, {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    server.on('exit', (code) => reject(new Error(`tenlanes-server ended with ${code}`)));
    createInterface({input: server.stdout}).once('line', (line) => {
      const found = line.match(/^tenlanes-server listening on (http:\/\/127\.0\.0\.1:\d+\/)$/);
      if (found) resolve(found[1]);
      else reject(new Error(`tenlanes-server said: ${line}`));
    });
  });
}

before(async () => {
  assert.ok(pageFolder && existsSync(join(pageFolder, 'tenlanes.wasm')), 'TENLANES_WEB_PAGE names the built page');
  assert.ok(serverProgram && existsSync(serverProgram), 'TENLANES_SERVER names tenlanes-server');
  assert.ok(gameProgram && existsSync(gameProgram), 'TENLANES_GAME names tenlanes');
  serverUrl = await startServer();
  staticServer = await serveFolder(pageFolder, 0);
  staticUrl = `http://127.0.0.1:${staticServer.address().port}/`;
  browser = await launchChromium(join(scratch, 'profile'));
});

after(async () => {
  if (browser) await browser.close();
  if (staticServer) staticServer.close();
  if (server) {
    server.removeAllListeners('exit');
    server.kill();
  }
  rmSync(scratch, {recursive: true, force: true});
});

// A page that has started its program and looked for its server. Errors of
// its scripts, and anything the browser refused (the server's
// Content-Security-Policy forbids inline script), are kept in page.problems.
async function openPage(url) {
  const page = await browser.newPage();
  const problems = [];
  gatherProblems(page, problems);
  await page.goto(url);
  await page.waitForFunction(() => window.tenlanes.frames() > 0 && window.tenlanesOnline.checked(),
                             {timeout: WAIT_MS});
  page.problems = problems;
  return page;
}

// The elements that reach past the left or the right edge of the window,
// but for those inside a box that scrolls sideways (a wide table's), which
// must fit itself.
const pastTheEdges = (page) => page.evaluate(() => {
  const scrolled = (e) => {
    for (let p = e.parentElement; p; p = p.parentElement)
      if (/auto|scroll|hidden/.test(getComputedStyle(p).overflowX) && p !== document.body &&
          p !== document.documentElement) return true;
    return false;
  };
  return [...document.querySelectorAll('body *')].filter((e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && (r.left < -0.5 || r.right > innerWidth + 0.5) && !scrolled(e);
  }).map((e) => `${e.tagName.toLowerCase()}${e.id ? '#' + e.id : ''} ${Math.round(e.getBoundingClientRect().left)}` +
               `..${Math.round(e.getBoundingClientRect().right)}`);
});
const cellsOf = (page, selector) =>
  page.$$eval(`${selector} tbody tr`, (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
const keyLines = (page) =>
  page.evaluate(() => (window.tenlanes.recording().text.match(/^\d+ \d+$/gm) || []).length);

// A key, and then the read that takes it.
async function press(page, key) {
  const before = await keyLines(page);
  await page.keyboard.press(key);
  await page.waitForFunction((n) => (window.tenlanes.recording().text.match(/^\d+ \d+$/gm) || []).length > n,
                             {timeout: WAIT_MS}, before);
}

describe('the page served by tenlanes-server', () => {
  test('submits a finished game with one button, lists it, and plays it at its own address', async () => {
    const page = await openPage(`${serverUrl}?seed=11`);
    assert.equal(await page.evaluate(() => window.tenlanesOnline.online()), true);
    // Nothing on the server yet, nothing kept in this browser.
    assert.deepEqual(await cellsOf(page, '#daily-scores'), [['No games scored yet']]);
    assert.deepEqual(await cellsOf(page, '#scores'), [['No games scored yet']]);
    // The day's game is the server's.
    const daily = await (await fetch(`${serverUrl}api/daily`)).json();
    assert.equal(await page.$eval('#today', (a) => a.getAttribute('href')), `/?seed=${daily.seed}`);

    // No finished game yet: the button says so and sends nothing.
    await page.type('#player-name', 'Zoë <i>');
    await page.click('#submit-game');
    await page.waitForFunction(() => /No finished game/.test(document.getElementById('submit-status').textContent),
                               {timeout: WAIT_MS});

    // A game played into its first wave and quit.
    await page.focus('#screen');
    for (let i = 0; i < 13; ++i) await press(page, '+');
    await page.waitForFunction(() => window.tenlanes.rows().join('\n').includes('Wave Started!'), {timeout: WAIT_MS});
    await press(page, 'q');
    await page.waitForFunction(() => /^end \d+ quit$/m.test(window.tenlanes.recording().text), {timeout: WAIT_MS});
    const recording = await page.evaluate(() => window.tenlanes.recording().text);

    await page.click('#submit-game');
    await page.waitForFunction(() => /^Accepted: place 1, \d+ waves?\. Watch it$/.test(
      document.getElementById('submit-status').textContent), {timeout: WAIT_MS});
    const watch = await page.$eval('#submit-status a', (a) => a.getAttribute('href'));
    assert.match(watch, /^\/games\/\d+$/);
    // The server keeps the lines of the recording the game needs, as the
    // page sent them.
    assert.equal(await (await fetch(`${serverUrl}api${watch}/recording`)).text(), keptForm(recording));

    // The table of all games lists it, the name as text, linked to its viewer
    // (the link to a game, wherever the row has it).
    const watchLink = '#online-scores tbody a[href^="/games/"]';
    await page.waitForFunction((link) => document.querySelector(link) !== null, {timeout: WAIT_MS}, watchLink);
    const [row] = await cellsOf(page, '#online-scores');
    const [game] = await (await fetch(`${serverUrl}api/scores`)).json();
    assert.deepEqual(row, ['1', 'Zoë <i>', String(game.waves), '11', game.day, 'Watch']);
    assert.equal(await page.$eval(watchLink, (a) => a.getAttribute('href')), watch);
    assert.equal(await page.$eval(watchLink, (a) => a.textContent), 'Watch');
    assert.equal(await page.$('#online-scores i'), null);
    // The name links to the player's games, as the server's own tables do,
    // and that page lists this game.
    const playerLink = await page.$eval('#online-scores tbody a[href^="/players/"]',
                                        (a) => [a.getAttribute('href'), a.textContent]);
    assert.deepEqual(playerLink, ['/players/Zo%C3%AB%20%3Ci%3E', 'Zoë <i>']);
    const players = await (await fetch(`${serverUrl}api${playerLink[0]}`)).json();
    assert.deepEqual(players.map((g) => g.game), [game.game]);

    // Sent again, it is the same game.
    await page.click('#submit-game');
    await page.waitForFunction(() => /^The server had this game already: place 1/.test(
      document.getElementById('submit-status').textContent), {timeout: WAIT_MS});
    assert.equal((await (await fetch(`${serverUrl}api/scores`)).json()).length, 1);
    assert.deepEqual(page.problems, []);
    await page.close();

    // At its own address the page plays the server's copy in its viewer.
    const viewer = await openPage(`${serverUrl}${watch.slice(1)}`);
    // The status line is the viewer's hint line.
    await viewer.waitForFunction(() => /^Space pause .* q stop$/.test(document.getElementById('status').textContent),
                                 {timeout: WAIT_MS});
    await viewer.waitForFunction(() => window.tenlanes.rows().join('\n').includes('Wave Started!'),
                                 {timeout: WAIT_MS});
    assert.deepEqual(viewer.problems, []);
    await viewer.close();
  });

  test('submits the newest game with a score, not a game opened and quit at once after it', async () => {
    const page = await openPage(`${serverUrl}?seed=14`);
    await page.focus('#screen');
    await press(page, 'q');
    await page.waitForFunction(() => /^end \d+ quit$/m.test(window.tenlanes.recording().text), {timeout: WAIT_MS});
    // The game of the test before is sent again: the server has it already.
    await page.click('#submit-game');
    await page.waitForFunction(() => /^The server had this game already: place 1/.test(
      document.getElementById('submit-status').textContent), {timeout: WAIT_MS});
    assert.equal((await (await fetch(`${serverUrl}api/scores`)).json()).length, 1);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('at a phone\'s width, the screen is as wide as the phone and the page does not widen', async () => {
    const page = await browser.newPage();
    await page.setViewport({width: 360, height: 740, isMobile: true, hasTouch: true});
    await page.goto(serverUrl);
    await page.waitForFunction(() => window.tenlanes.frames() > 0 && window.tenlanesOnline.checked(),
                               {timeout: WAIT_MS});
    const sizes = await page.evaluate(() => ({
      page: document.documentElement.scrollWidth,
      screen: document.getElementById('screen').getBoundingClientRect().width,
      row: document.querySelector('#screen div').getBoundingClientRect().width,
    }));
    // The 80 columns across the width, none cut off.
    assert.ok(sizes.row >= 340 && sizes.row <= sizes.screen && sizes.screen <= 360, JSON.stringify(sizes));
    assert.ok(sizes.page <= 360, JSON.stringify(sizes));
    assert.deepEqual(await pastTheEdges(page), []);
    await page.close();
  });

  test('every page of the server fits a phone\'s width, and has the game\'s icon', async () => {
    // A game more, under a name as long as a name may be: the table's widest row.
    const keys = join(scratch, 'long-name.keys');
    writeFileSync(keys, 'seed 12\n400 8\nend 400 quit\n');
    execFileSync(gameProgram, ['--submit', keys, '--server', serverUrl, '--name', 'Wilhelmina Longfellow-Ma'],
                 {env: {...process.env, XDG_STATE_HOME: join(scratch, 'long-name'),
                        XDG_CONFIG_HOME: join(scratch, 'long-name')}});
    const [game] = await (await fetch(`${serverUrl}api/scores`)).json();
    assert.ok(game, 'a game is on the table');
    const icon = await fetch(`${serverUrl}favicon.ico`);
    assert.equal(icon.status, 200);
    assert.equal(icon.headers.get('content-type'), 'image/x-icon');
    assert.deepEqual([...new Uint8Array(await icon.arrayBuffer()).slice(0, 4)], [0, 0, 1, 0]);
    const today = (await (await fetch(`${serverUrl}api/daily`)).json()).day;
    // And a game being played, to watch at /live/ID.
    const started = await fetch(`${serverUrl}api/live?name=Phone`, {
      method: 'POST', body: 'seed 21\n',
      headers: {'Content-Type': 'text/plain; charset=utf-8', Authorization: `Bearer ${'7'.repeat(32)}`},
    });
    assert.equal(started.status, 201);
    const live = (await started.json()).game;
    for (const address of ['', 'scores', `scores?day=${today}`, `scores?seed=${game.seed}`, `games/${game.game}`,
                           `live/${live}`]) {
      const page = await browser.newPage();
      await page.setViewport({width: 360, height: 640, isMobile: true, hasTouch: true});
      const missing = [];
      page.on('response', (r) => { if (r.status() >= 400) missing.push(`${r.status()} ${r.url()}`); });
      // A live game's page keeps its stream open: the page is there once
      // its program shows a picture.
      await page.goto(serverUrl + address, {waitUntil: address.startsWith('live/') ? 'load' : 'networkidle0'});
      await page.waitForFunction(() => !document.getElementById('screen') || window.tenlanes.frames() > 0,
                                 {timeout: WAIT_MS});
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 360), address);
      assert.deepEqual(await pastTheEdges(page), [], address);
      // Nothing asked for is missing: the icon neither.
      assert.deepEqual(missing, [], address);
      await page.close();
    }
  });

  test('a game\'s page tells whose game it is and plots it; the front page lists the games being played', async () => {
    // A known game, sent as tenlanes --submit sends it.
    const walls = readFileSync(new URL('../recordings/walls.keys', import.meta.url), 'utf8');
    const sent = await fetch(`${serverUrl}api/games?name=${encodeURIComponent('Ada & <b>')}`, {
      method: 'POST', body: walls,
      headers: {'Content-Type': 'text/plain; charset=utf-8', Authorization: `Bearer ${'5'.repeat(32)}`},
    });
    assert.equal(sent.status, 201);
    const game = await sent.json();
    const told = await (await fetch(`${serverUrl}api/games/${game.game}/story`)).json();
    assert.ok(told.story.rows.length > 0, JSON.stringify(told));

    const page = await openPage(`${serverUrl}games/${game.game}`);
    await page.waitForFunction(() => document.querySelectorAll('#story svg.plot').length === 3, {timeout: WAIT_MS});
    const head = await page.$eval('#story-head', (h) => h.textContent);
    assert.match(head, /^Ada & <b>'s game/);
    assert.ok(head.includes(`${game.waves} waves`) && head.includes(`seed ${game.seed}`), head);
    assert.ok(head.includes(`played ${game.submitted.slice(0, 10)}`), head);
    assert.equal(await page.$('#story-head b'), null);
    // Gold and wood, lives and the enemies: a point for the start and one a wave.
    const lines = await page.$$eval('#story polyline', (all) =>
      all.map((l) => [l.dataset.series, l.getAttribute('points').split(' ').length]));
    const points = told.story.rows.length + 1;
    assert.deepEqual(lines, [['gold', points], ['wood', points], ['lives', points],
                             ['most enemies on the field', points]]);
    // Each lane's lives lost, as the replay counted them.
    const lanes = await page.$$eval('#story rect[data-lane]', (all) => all.map((r) => Number(r.dataset.lost)));
    const counted = Array(10).fill(0);
    for (const r of told.story.rows) r.livesLost.forEach((n, lane) => { counted[lane] += n; });
    assert.deepEqual(lanes, counted);
    assert.ok(counted.some((n) => n > 0), 'the game lost lives');
    assert.deepEqual(page.problems, []);
    await page.close();

    // A game stored before the server kept stories: its header, and no plots.
    const old = await browser.newPage();
    await old.setRequestInterception(true);
    old.on('request', (request) => {
      if (!request.url().endsWith(`/api/games/${game.game}/story`)) return request.continue();
      return request.respond({status: 200, contentType: 'application/json',
                              body: `${JSON.stringify({...told, story: null})}\n`});
    });
    await old.goto(`${serverUrl}games/${game.game}`);
    await old.waitForFunction(() => !document.getElementById('story').hidden, {timeout: WAIT_MS});
    assert.match(await old.$eval('#story-head', (h) => h.textContent), /^Ada & <b>'s game/);
    assert.match(await old.$eval('#story', (s) => s.textContent), /^The plots of this game were not kept/);
    assert.equal(await old.$('#story svg'), null);
    await old.close();

    // A game being played: on the front page, linked to its own page, which
    // has its header.
    const started = await fetch(`${serverUrl}api/live?name=Watched`, {
      method: 'POST', body: 'seed 33\n',
      headers: {'Content-Type': 'text/plain; charset=utf-8', Authorization: `Bearer ${'6'.repeat(32)}`},
    });
    assert.equal(started.status, 201);
    const live = (await started.json()).game;
    const front = await openPage(serverUrl);
    await front.waitForFunction((id) => document.querySelector(`#playing-now a[href="/live/${id}"]`) !== null,
                                {timeout: WAIT_MS}, live);
    const item = await front.$eval(`#playing-now a[href="/live/${live}"]`, (a) => a.parentElement.textContent);
    assert.equal(item, 'Watched\'s game · seed 33');
    assert.deepEqual(front.problems, []);
    await front.close();
    const watching = await openPage(`${serverUrl}live/${live}`);
    await watching.waitForFunction(() => !document.getElementById('story-head').hidden, {timeout: WAIT_MS});
    assert.match(await watching.$eval('#story-head', (h) => h.textContent), /^Watched's game, being played.*seed 33/);
    await watching.close();

    // Games whose players say their wave: best wave first on the front page,
    // each with its wave, and the header of its own page follows the wave as
    // its player says it.
    const sayWave = async (token, body, query) => {
      const headers = {'Content-Type': 'text/plain; charset=utf-8', Authorization: `Bearer ${token.repeat(32)}`};
      const answer = await fetch(`${serverUrl}api/live${query.startsWith('?') ? '' : '/'}${query}`,
                                 {method: 'POST', body, headers});
      assert.equal(answer.status, query.startsWith('?') ? 201 : 200, await answer.clone().text());
      return answer.json();
    };
    const high = (await sayWave('7', 'seed 34\n', '?name=High')).game;
    await sayWave('7', '', `${high}?from=2&reads=900&wave=3`);
    const low = (await sayWave('8', 'seed 35\n', '?name=Low')).game;
    await sayWave('8', '', `${low}?from=2&reads=400&wave=2&status=paused`);
    // (Other tests' games may be playing too, below these or among those
    // without a wave.)
    const ours = ['High', 'Low', 'Watched'];
    const listed = (await (await fetch(`${serverUrl}api/live`)).json()).filter((g) => ours.includes(g.name));
    assert.deepEqual(listed.map((g) => [g.name, g.waves]), [['High', 3], ['Low', 2], ['Watched', undefined]]);
    const ranked = await openPage(serverUrl);
    await ranked.waitForFunction((id) => document.querySelector(`#playing-now a[href="/live/${id}"]`) !== null,
                                 {timeout: WAIT_MS}, high);
    const items = await ranked.$$eval('#playing-now li', (all) => all.map((i) => i.textContent));
    assert.deepEqual(items.filter((text) => ours.some((name) => text.startsWith(`${name}'s game`))),
                     ['High\'s game · wave 3 · seed 34', 'Low\'s game · wave 2 · seed 35', 'Watched\'s game · seed 33']);
    assert.equal(items.indexOf('High\'s game · wave 3 · seed 34'), 0);
    assert.deepEqual(ranked.problems, []);
    await ranked.close();
    const climbing = await openPage(`${serverUrl}live/${low}`);
    const headSays = (page, facts) =>
      page.waitForFunction((f) => document.querySelector('#story-head p')?.textContent.startsWith(f),
                           {timeout: WAIT_MS}, facts);
    await headSays(climbing, '2 waves so far · seed 35 · started ');
    assert.equal(await climbing.$eval('#story-head h1', (h) => h.textContent), 'Low\'s game, being played');
    await sayWave('8', '', `${low}?from=2&wave=4`);
    await headSays(climbing, '4 waves so far · seed 35');
    await sayWave('8', '', `${low}?from=2&wave=1`);
    await headSays(climbing, '1 wave so far · seed 35');
    assert.deepEqual(climbing.problems, []);
    await climbing.close();
  });

  test('shares the game in play with the wave it is on, as the game clears its first wave', async () => {
    const page = await openPage(serverUrl);
    await page.waitForFunction(() => /^seed \d+$/m.test(window.tenlanes.recording()?.text || ''), {timeout: WAIT_MS});
    await page.type('#player-name', 'Sharer');
    await page.click('#share-game');
    await page.waitForFunction(() => /^Shared:/.test(document.getElementById('share-status').textContent),
                               {timeout: WAIT_MS});
    const id = (await page.$eval('#share-status a', (a) => a.getAttribute('href'))).replace(/^\/live\//, '');
    const listedAt = async (wave) => {
      for (const deadline = Date.now() + WAIT_MS; Date.now() < deadline;) {
        const game = (await (await fetch(`${serverUrl}api/live`)).json()).find((g) => g.game === id);
        if (game?.waves === wave) return true;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      return false;
    };
    assert.ok(await listedAt(1), 'the page never said its game is on wave 1');
    await page.focus('#screen');
    for (let i = 0; i < 13; ++i) await press(page, '+');
    assert.ok(await listedAt(2), 'the page never said its game is on wave 2');
    // The wave is never a line of the recording.
    const recording = await page.evaluate(() => window.tenlanes.recording().text);
    assert.doesNotMatch(recording, /wave/i);
    await press(page, 'q');
    await page.waitForFunction(() => /^The game has ended/.test(document.getElementById('share-status').textContent),
                               {timeout: WAIT_MS});
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('the page served as plain files', () => {
  test('finds no server, and offers the day\'s game and any seed', async () => {
    const page = await openPage(staticUrl);
    assert.equal(await page.evaluate(() => window.tenlanesOnline.online()), false);
    assert.equal(await page.$eval('#online', (s) => s.hidden), true);
    // The day's seed, worked out in the page as tenlanes works it out.
    const today = execFileSync(gameProgram, ['--daily-seed'], {encoding: 'utf8'}).trim();
    const href = await page.$eval('#today', (a) => a.getAttribute('href'));
    const again = execFileSync(gameProgram, ['--daily-seed'], {encoding: 'utf8'}).trim();
    assert.ok(href === `/?seed=${today}` || href === `/?seed=${again}`, href);
    for (const [day, seed] of [['1970-01-01', 3793791033], ['2026-12-17', 3718901348], ['2400-02-29', null]]) {
      const expected = seed ?? Number(execFileSync(gameProgram, ['--daily-seed', day], {encoding: 'utf8'}));
      assert.equal(await page.evaluate((d) => window.tenlanesOnline.dailySeed(`${d}T12:00:00Z`), day), expected, day);
    }
    // The seed field plays the seed given.
    await page.type('#seed-field', '4294967295');
    await Promise.all([page.waitForNavigation(), page.click('#seed-form button')]);
    assert.equal(new URL(page.url()).search, '?seed=4294967295');
    await page.waitForFunction(() => /^seed 4294967295$/m.test(window.tenlanes.recording()?.text || ''),
                               {timeout: WAIT_MS});
    assert.equal(await page.$eval('#seed-field', (f) => f.value), '4294967295');
    await page.close();
  });
});
