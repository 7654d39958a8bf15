// The page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core, against the page served on 127.0.0.1 on a free port.
//   TENLANES_WEB_PAGE   the page's folder (build/web)
//   TENLANES_SIM        tenlanes-sim, for the pictures and recordings to match
//   CHROMIUM            the browser (default /usr/bin/chromium)
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import puppeteer from 'puppeteer-core';

import {serveFolder} from '../../tools/web-serve.mjs';

const pageFolder = process.env.TENLANES_WEB_PAGE;
const sim = process.env.TENLANES_SIM;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
// Generous: the machine may be busy with other builds.
const WAIT_MS = 60000;

let server;
let browser;
let address;
const scratch = mkdtempSync(join(tmpdir(), 'tenlanes-page-'));

before(async () => {
  assert.ok(pageFolder && existsSync(join(pageFolder, 'tenlanes.wasm')), 'TENLANES_WEB_PAGE names the built page');
  assert.ok(sim && existsSync(sim), 'TENLANES_SIM names tenlanes-sim');
  server = await serveFolder(pageFolder, 0);
  address = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: join(scratch, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  rmSync(scratch, {recursive: true, force: true});
});

// The frames tenlanes-sim prints: [{rows, codes}], 25 lines of each.
function simFrames(args) {
  const out = execFileSync(sim, [...args, '--frames'], {encoding: 'utf8', maxBuffer: 1 << 30});
  const lines = out.split('\n');
  const frames = [];
  for (let i = 0; i < lines.length; ++i) {
    if (!lines[i].startsWith('frame ')) continue;
    frames.push({rows: lines.slice(i + 1, i + 26), codes: lines.slice(i + 26, i + 51)});
    i += 50;
  }
  return frames;
}

async function openGame(query) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(address + query);
  await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: WAIT_MS});
  page.errors = errors;
  return page;
}

const screenText = (page) => page.evaluate(() => window.tenlanes.rows().join('\n'));
const keyLines = (page) =>
  page.evaluate(() => (window.tenlanes.recording().text.match(/^\d+ \d+$/gm) || []).length);

// A key, and then the read that takes it: a placement pass drops the keys
// it did not use, as the terminal does, so the test types like a person.
async function press(page, key) {
  const before = await keyLines(page);
  await page.keyboard.press(key);
  await page.waitForFunction((n) => (window.tenlanes.recording().text.match(/^\d+ \d+$/gm) || []).length > n,
                             {timeout: WAIT_MS}, before);
}

async function waitForText(page, text) {
  await page.waitForFunction((t) => window.tenlanes.rows().join('\n').includes(t), {timeout: WAIT_MS}, text);
}

describe('the page', () => {
  test('shows for ?seed=42 the first picture tenlanes-sim shows for seed 42, colours included', async () => {
    const page = await openGame('?seed=42');
    const [expected] = simFrames(['--seed', '42', '--ticks', '1']);
    const shown = await page.evaluate(() => window.tenlanes.firstPicture());
    assert.deepEqual(shown.rows, expected.rows);
    assert.deepEqual(shown.codes, expected.codes);
    const times = await page.evaluate(() => [window.tenlanes.firstPictureMs(),
                                             performance.getEntriesByType('navigation')[0].loadEventEnd]);
    console.log(`first picture ${Math.round(times[0])} ms after the page was asked for, ` +
                `${Math.round(times[0] - times[1])} ms after it loaded`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('buys and places a unit with the keys, and its downloaded recording replays in tenlanes-sim', async () => {
    const page = await openGame('?seed=7');
    await press(page, 'Enter');       // buy the first unit: placement begins
    await press(page, 'ArrowDown');
    await press(page, 'ArrowRight');
    await press(page, 'Enter');       // place it
    const placed = await screenText(page);
    assert.match(placed, /Gold : 500 /);  // paid for
    // Faster, down to no pause at all, then on to the first check line.
    for (let i = 0; i < 14; ++i) await press(page, '+');
    await page.waitForFunction(() => /^check 1000 [0-9a-f]{16}$/m.test(window.tenlanes.recording().text),
                               {timeout: WAIT_MS * 2});
    await press(page, 'q');
    await waitForText(page, 'The game has ended');
    const lastPicture = await page.evaluate(() => ({rows: window.tenlanes.rows(), codes: window.tenlanes.codes()}));
    // The game had begun its first wave: it is kept among the best, with its recording.
    const name = await page.evaluate(() => window.tenlanes.recording().name);
    const scores = await page.evaluate(() => JSON.parse(localStorage.getItem('tenlanes.scores')));
    assert.ok(scores.some((s) => s.seed === 7 && s.waves >= 1 && s.recording === name), JSON.stringify(scores));
    assert.match(await page.$eval('#scores tbody', (body) => body.textContent), new RegExp(name.replace('.', '\\.')));

    const downloads = join(scratch, 'downloads');
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await page.click('#download-current');
    const file = await (async () => {
      for (;;) {
        const done = existsSync(downloads) && readdirSync(downloads).filter((f) => f.endsWith('.keys'));
        if (done && done.length === 1) return join(downloads, done[0]);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    })();
    const recording = readFileSync(file, 'utf8');
    assert.match(recording, /^# Ten Lanes .* recording, started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC$/m);
    assert.match(recording, /^seed 7$/m);
    assert.match(recording, /^end \d+ quit\n$/m);

    // The simulator checks the check line and plays to the same picture.
    const replay = spawnSync(sim, ['--keys', file, '--ticks', '100000', '--frames'],
                             {encoding: 'utf8', maxBuffer: 1 << 30});
    assert.equal(replay.status, 0, replay.stderr);
    const frames = simFrames(['--keys', file, '--ticks', '100000']);
    const simLast = frames[frames.length - 1];
    // The page's last row holds its notice over the game's picture.
    assert.deepEqual(lastPicture.rows.slice(0, 24), simLast.rows.slice(0, 24));
    assert.deepEqual(lastPicture.codes.slice(0, 24), simLast.codes.slice(0, 24));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('pauses when its tab is hidden, and goes on where it stood', async () => {
    const page = await openGame('?seed=3');
    await waitForText(page, 'Next Wave : 29');
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden, {timeout: WAIT_MS});
    await waitForText(page, 'Paused');
    await other.close();
    await page.keyboard.press('p');
    await page.waitForFunction(() => !window.tenlanes.rows().join('\n').includes('Paused'), {timeout: WAIT_MS});
    await page.waitForFunction(() => window.tenlanes.recentPictures().slice(-3).every((p) => !p.join('').includes('Paused')),
                               {timeout: WAIT_MS});
    // The pictures around the pause: the last one before it, the panel, the
    // picture given back, and the ticks after it.
    const pictures = await page.evaluate(() => window.tenlanes.recentPictures());
    const panelAt = pictures.findLastIndex((p) => p.join('\n').includes('Paused'));
    assert.ok(panelAt > 0 && panelAt + 2 < pictures.length);
    const [held, panel, givenBack, next] = pictures.slice(panelAt - 1, panelAt + 3);
    // The panel stood over rows 7 to 13, columns 8 to 31, of the picture the
    // game was held at; that picture comes back whole.
    const outsidePanel = (rows) => rows.map((row, r) => (r >= 7 && r <= 13 ? row.slice(0, 8) + row.slice(32) : row));
    assert.deepEqual(outsidePanel(panel), outsidePanel(held));
    assert.deepEqual(givenBack, held);
    // No tick ran while the tab was hidden: the countdown goes on by one.
    const countdown = (rows) => Number(rows.join('\n').match(/Next Wave : (\d+)/)[1]);
    assert.equal(countdown(next), countdown(held) - 1);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
  test('watches a recording opened in the page, to the picture where it ends', async () => {
    const file = join(scratch, 'short.keys');
    // Buy, move down, place, then wait; the run ends after read 40.
    writeFileSync(file, 'seed 5\n1 13\n2 4\n3 13\nend 40 quit\n');
    const page = await openGame('');
    const input = await page.$('#watch-file');
    await Promise.all([page.waitForNavigation(), input.uploadFile(file)]);
    await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: WAIT_MS});
    await waitForText(page, 'End of the recording');
    const frames = simFrames(['--keys', file]);
    const simLast = frames[frames.length - 1];
    const shown = await page.evaluate(() => ({rows: window.tenlanes.rows(), codes: window.tenlanes.codes()}));
    assert.deepEqual(shown.rows.slice(0, 24), simLast.rows.slice(0, 24));
    assert.deepEqual(shown.codes.slice(0, 24), simLast.codes.slice(0, 24));
    // Watching records nothing.
    assert.equal(await page.evaluate(() => window.tenlanes.recording()), null);
    await page.close();
  });
  test('refuses a watched recording its game does not meet, as tenlanes-sim does', async () => {
    // A check the game's record does not match (before the last key: the
    // page's viewer ends there), and a check after the recorded quit, which
    // no game can reach.
    const cases = [
      ['wrong-check.keys', 'seed 5\n1 6\n9 2\ncheck 2 0000000000000000\n'],
      ['check-after-quit.keys', 'seed 5\n1 8\ncheck 50 0000000000000000\n'],
    ];
    for (const [name, text] of cases) {
      const file = join(scratch, name);
      writeFileSync(file, text);
      const sim_ = spawnSync(sim, ['--keys', file], {encoding: 'utf8'});
      assert.equal(sim_.status, 3, sim_.stderr);
      const said = sim_.stderr.match(/out of step at tick (\d+): (.*)$/m);
      assert.ok(said, sim_.stderr);
      const page = await openGame('');
      const input = await page.$('#watch-file');
      await Promise.all([page.waitForNavigation(), input.uploadFile(file)]);
      await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: WAIT_MS});
      // The notice takes the bottom row, as far as it goes.
      const notice = `Out of step at tick ${said[1]}: ${said[2]}.`.slice(0, 80);
      await waitForText(page, notice).catch(async () =>
        assert.fail(`${name}: never saw\n${notice}\non\n${await screenText(page)}`));
      await page.close();
    }
  });
  test('takes a pad\'s buttons through the Gamepad API as the same codes, one key a press; the help, and quitting from the pause panel', async () => {
    const page = await browser.newPage();
    // A standard pad that the test presses: the page sees it as the browser's.
    await page.evaluateOnNewDocument(() => {
      const buttons = Array.from({length: 17}, () => ({pressed: false, value: 0}));
      window.testPad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', buttons, axes: []};
      navigator.getGamepads = () => [window.testPad];
    });
    await page.goto(address + '?seed=9');
    await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: WAIT_MS});
    const setButton = (button, down) => page.evaluate((b, d) => {
      window.testPad.buttons[b] = {pressed: d, value: d ? 1 : 0};
    }, button, down);
    const keys = () => page.evaluate(() => window.tenlanes.recording().text.match(/^\d+ \d+$/gm) || []);
    // A (button 0) buys: placement begins, and the recording has a 13.
    await setButton(0, true);
    await page.waitForFunction(() => /^\d+ 13$/m.test(window.tenlanes.recording().text), {timeout: WAIT_MS});
    await setButton(0, false);
    // D-pad down (13) moves the cursor: key 4, once, however long it is held.
    await setButton(13, true);
    await page.waitForFunction(() => /^\d+ 4$/m.test(window.tenlanes.recording().text), {timeout: WAIT_MS});
    const frames = await page.evaluate(() => window.tenlanes.frames());
    await page.waitForFunction((f) => window.tenlanes.frames() > f + 5, {timeout: WAIT_MS}, frames);
    await setButton(13, false);
    // Start (9) pauses, and records nothing.
    const before = (await keys()).length;
    await setButton(9, true);
    await waitForText(page, 'Paused');
    await setButton(9, false);
    // ? shows the help over the picture, with the catalogue's numbers; any
    // key goes back to the panel, and reaches neither the game nor the recording.
    await page.keyboard.press('?');
    await waitForText(page, 'Ten Lanes: help');
    await waitForText(page, 'Arrow Tower');
    await page.keyboard.press('x');
    await waitForText(page, 'Paused');
    const codes = (await keys()).map((line) => Number(line.split(' ')[1]));
    assert.deepEqual(codes, [13, 4]);
    assert.equal(codes.length, before);
    // q on the pause panel ends the run, and its recording says so.
    await page.keyboard.press('q');
    await waitForText(page, 'The game has ended');
    const recording = await page.evaluate(() => window.tenlanes.recording().text);
    assert.match(recording, /\nend \d+ quit\n$/);
    const file = join(scratch, 'quit-from-pause.keys');
    writeFileSync(file, recording);
    const replay = spawnSync(sim, ['--keys', file, '--ticks', '100000'], {encoding: 'utf8'});
    assert.equal(replay.status, 0, replay.stderr);
    await page.close();
  });
});
