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
import {chmodSync, chownSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {createInterface} from 'node:readline';
import puppeteer from 'puppeteer-core';

import {serveFolder} from '../../tools/web-serve.mjs';

const pageFolder = process.env.TENLANES_WEB_PAGE;
const serverProgram = process.env.TENLANES_SERVER;
const gameProgram = process.env.TENLANES_GAME;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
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
              '--uploads-per-minute', '0'];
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
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: join(scratch, 'profile'),
    // Chromium refuses to start as root with its sandbox; anyone else keeps it.
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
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
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) problems.push(m.text());
  });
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

    // The table of all games lists it, the name as text, linked to its viewer.
    await page.waitForFunction(() => document.querySelector('#online-scores tbody a') !== null, {timeout: WAIT_MS});
    const [row] = await cellsOf(page, '#online-scores');
    const [game] = await (await fetch(`${serverUrl}api/scores`)).json();
    assert.deepEqual(row, ['1', 'Zoë <i>', String(game.waves), '11', game.day, 'Watch']);
    assert.equal(await page.$eval('#online-scores tbody a', (a) => a.getAttribute('href')), watch);
    assert.equal(await page.$('#online-scores i'), null);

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
