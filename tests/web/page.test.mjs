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
import {launchChromium} from './chromium.mjs';

import {serveFolder} from '../../tools/web-serve.mjs';

const pageFolder = process.env.TENLANES_WEB_PAGE;
const sim = process.env.TENLANES_SIM;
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
  browser = await launchChromium(join(scratch, 'profile'));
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

// Polled on a timer, not on animation frames, which a hidden page never has.
async function waitForText(page, text) {
  await page.waitForFunction((t) => window.tenlanes.rows().join('\n').includes(t), {timeout: WAIT_MS, polling: 50},
                             text);
}

// The browser's storage for the page's address as a test wants it, written
// from a file of the site that runs no script: the local storage's entries,
// and the recording to watch in IndexedDB, of any shape (a JavaScript
// expression, made in the page: an ArrayBuffer does not cross as it is).
async function setStorage(page, entries, watchedSource) {
  await page.goto(address + 'tenlanes-page.css');
  await page.evaluate(async (entries, watchedSource) => {
    const watched = watchedSource === undefined ? undefined : new Function(`return ${watchedSource};`)();
    localStorage.clear();
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    await new Promise((resolve, reject) => {
      const opening = indexedDB.open('tenlanes', 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore('watch');
      opening.onerror = () => reject(opening.error);
      opening.onsuccess = () => {
        const transaction = opening.result.transaction('watch', 'readwrite');
        const store = transaction.objectStore('watch');
        store.clear();
        if (watched !== undefined) store.put(watched, 'watched');
        transaction.oncomplete = () => { opening.result.close(); resolve(); };
        transaction.onabort = () => reject(transaction.error);
      };
    });
  }, entries, watchedSource);
}
const storedEntries = (page) => page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
const notices = (page) => page.$eval('#notices', (e) => e.textContent);

// Opens `file` with "Watch a recording": the page starts again to watch it.
async function watchFile(page, file) {
  const input = await page.$('#watch-file');
  await Promise.all([page.waitForNavigation({timeout: WAIT_MS}), input.uploadFile(file)]);
  await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: WAIT_MS});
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
    assert.doesNotMatch(recording, /^# the game left in play had not begun its first wave$/m);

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
    await page.waitForFunction(() => document.hidden, {timeout: WAIT_MS, polling: 50});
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
  test("every key of the README's table does to a watched recording what its Watching column says", async () => {
    // The table the bindings test holds to the bindings: keys, and what each
    // does while a recording is watched.
    const lines = readFileSync(new URL('../../README.md', import.meta.url), 'utf8').split('\n');
    const header = lines.indexOf('| Keys | Code | Picking a unit | Placing a unit | Paused, or in the help | ' +
                                 'Watching a recording |');
    assert.ok(header >= 0, 'the README has its keyboard table');
    const rows = [];
    for (let i = header + 2; i < lines.length && lines[i].startsWith('|'); ++i) {
      const cells = lines[i].split('|').map((c) => c.trim());
      rows.push({keys: cells[1].split(', '), does: cells[6]});
    }
    // The browser's name of a key as the README names it; none for the
    // keypad's, which a page cannot tell from the others.
    const browserKey = (name) => {
      const named = {'Up arrow': 'ArrowUp', 'Left arrow': 'ArrowLeft', 'Down arrow': 'ArrowDown',
                     'Right arrow': 'ArrowRight', 'Esc': 'Escape', 'Backspace': 'Backspace', 'Delete': 'Delete',
                     'Enter': 'Enter', 'Space': 'Space', 'F1': 'F1'};
      if (/^`.`$/.test(name)) return name[1];
      return named[name];
    };
    const file = join(scratch, 'viewer.keys');
    writeFileSync(file, 'seed 3\n20 6\nend 3000 quit\n');
    const page = await openGame('');
    const input = await page.$('#watch-file');
    await Promise.all([page.waitForNavigation(), input.uploadFile(file)]);
    await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: WAIT_MS});
    await waitForText(page, 'Next Wave');
    const waitGone = (text) => page.waitForFunction((t) => !window.tenlanes.rows().join('\n').includes(t),
                                                    {timeout: WAIT_MS}, text);
    const stops = [];
    let tried = 0;
    for (const {keys, does} of rows) {
      for (const name of keys) {
        const key = browserKey(name);
        if (!key) continue;
        ++tried;
        if (does === 'stop') {
          stops.push(key);
        } else if (does === 'pause, go on') {
          await page.keyboard.press(key);
          await waitForText(page, 'Replay paused');
          await page.keyboard.press(key);
          await waitGone('Replay paused');
        } else {
          // Had it paused the recording, Space would go on instead of pausing.
          await page.keyboard.press(key);
          await page.keyboard.press('Space');
          await waitForText(page, 'Replay paused');
          await page.keyboard.press('Space');
          await waitGone('Replay paused');
        }
      }
    }
    assert.ok(tried > 20, `only ${tried} keys of the table were tried`);
    assert.ok(stops.length > 0);
    // The page's viewer stops at the end-of-recording notice.
    await page.keyboard.press(stops[0]);
    await waitForText(page, 'End of the recording');
    // The status line is the program's hint for the viewer.
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'Space pause  + faster  - slower  q stop');
    assert.deepEqual(page.errors, []);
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
    const replay = spawnSync(sim, ['--keys', file, '--ticks', '100000', '--state'], {encoding: 'utf8'});
    assert.equal(replay.status, 0, replay.stderr);
    // A game quit before its first wave began has the note before its end
    // line that the terminal's recordings have, and only such a game.
    const begun = JSON.parse(replay.stdout).waveStarted === 1;
    assert.equal(/\n# the game left in play had not begun its first wave\nend \d+ quit\n$/.test(recording), !begun);
    await page.close();
  });
  test('a phone plays by touch alone: the pad\'s buttons under the picture, or beside it on its side, give the pad\'s keys', async () => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setViewport({width: 360, height: 640, isMobile: true, hasTouch: true});
    await page.goto(address + '?seed=7');
    await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: WAIT_MS});
    // Where the picture and the buttons stand, and anything past the window's sides.
    const layout = () => page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect();
      const screen = box(document.getElementById('screen'));
      const rows = [...document.querySelectorAll('#screen div')].map(box);
      const buttons = [...document.querySelectorAll('#touch button')].map(box);
      const outside = [...document.querySelectorAll('body *')].filter((e) => {
        const r = box(e);
        let scrolls = false;
        for (let p = e.parentElement; p && p !== document.body; p = p.parentElement)
          if (/auto|scroll/.test(getComputedStyle(p).overflowX)) scrolls = true;
        return r.width > 0 && !scrolls && (r.left < -0.5 || r.right > innerWidth + 0.5);
      }).map((e) => `${e.tagName} ${e.id} ${box(e).left}..${box(e).right}`);
      return {
        width: innerWidth, height: innerHeight, page: document.documentElement.scrollWidth, outside,
        screen: {left: screen.left, right: screen.right, top: screen.top, bottom: screen.bottom},
        widestRow: Math.max(...rows.map((r) => r.width)),
        buttons: buttons.length, shown: buttons.filter((b) => b.width >= 30 && b.height >= 25).length,
        buttonsLeft: Math.min(...buttons.map((b) => b.left)), buttonsRight: Math.max(...buttons.map((b) => b.right)),
        buttonsTop: Math.min(...buttons.map((b) => b.top)), buttonsBottom: Math.max(...buttons.map((b) => b.bottom)),
      };
    });
    // Upright: the 80 columns across the width, none cut, the buttons under them.
    const upright = await layout();
    const facts = JSON.stringify(upright);
    assert.equal(upright.page, 360, facts);
    assert.deepEqual(upright.outside, [], facts);
    assert.ok(upright.widestRow >= 340 && upright.widestRow <= upright.screen.right - upright.screen.left + 0.5, facts);
    assert.equal(upright.shown, 12, facts);
    assert.ok(upright.buttonsTop >= upright.screen.bottom && upright.buttonsBottom <= 640, facts);
    // No keyboard: the status line names the buttons drawn, by their labels.
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('Start'), {timeout: WAIT_MS})
      .catch(() => {});
    const told = await page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      labels: [...document.querySelectorAll('#touch button b')].map((b) => b.textContent),
    }));
    assert.equal(told.status, '? help  Start pause  Back quit');
    for (const [, label] of told.status.matchAll(/(?:^|  )(\S+) /g)) assert.ok(told.labels.includes(label), label);

    const keyCodes = () => page.evaluate(() =>
      (window.tenlanes.recording().text.match(/^\d+ \d+$/gm) || []).map((line) => Number(line.split(' ')[1])));
    const frameCount = () => page.evaluate(() => window.tenlanes.frames());
    const button = (name) => page.$(`#touch button[${name.startsWith('id=') ? name : 'data-' + name}]`);
    async function tap(name) {
      const box = await (await button(name)).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    }
    // A tap that gives a key, and then the read that takes it.
    async function tapKey(name) {
      const before = (await keyCodes()).length;
      await tap(name);
      await page.waitForFunction((n) => (window.tenlanes.recording().text.match(/^\d+ \d+$/gm) || []).length > n,
                                 {timeout: WAIT_MS}, before);
    }
    await tapKey('pad="0"');   // A buys the first unit: placement begins
    await tapKey('pad="13"');  // the d-pad, down and right
    await tapKey('pad="15"');
    await tapKey('pad="0"');   // A places it
    assert.match(await screenText(page), /Gold : 500 /);  // paid for
    // The keys a pad's A, down, right and A give, and the keyboard's Enter,
    // Down, Right and Enter.
    assert.deepEqual(await keyCodes(), [13, 4, 6, 13]);

    // On its side: the direction pad left of the picture, the buttons right
    // of it, all within the height.
    await page.setViewport({width: 640, height: 360, isMobile: true, hasTouch: true});
    const frames = await frameCount();
    await page.waitForFunction((f) => window.tenlanes.frames() > f, {timeout: WAIT_MS}, frames);
    const across = await layout();
    const acrossFacts = JSON.stringify(across);
    assert.equal(across.page, 640, acrossFacts);
    assert.deepEqual(across.outside, [], acrossFacts);
    assert.ok(across.widestRow <= across.screen.right - across.screen.left + 0.5, acrossFacts);
    assert.ok(across.screen.bottom <= 360 && across.buttonsBottom <= 360, acrossFacts);
    assert.ok(across.buttonsLeft < across.screen.left && across.buttonsRight > across.screen.right, acrossFacts);
    assert.equal(across.shown, 12, acrossFacts);

    // Start pauses and ? shows the help, whole within the picture; B goes
    // back to the panel and Start goes on. None of them is a key of the game.
    await tap('pad="9"');
    await waitForText(page, 'Paused');
    await tap('key="?"');
    await waitForText(page, 'Ten Lanes: help');
    await waitForText(page, 'Arrow Tower');
    assert.deepEqual((await layout()).outside, []);
    // "larger" shows it at a size it reads at, scrolled sideways in its box;
    // tapped again, the picture is whole again. It is no key at all.
    const size = () => page.evaluate(() => {
      const screen = document.getElementById('screen');
      return {font: parseFloat(getComputedStyle(screen).fontSize), box: screen.clientWidth, text: screen.scrollWidth,
              page: document.documentElement.scrollWidth};
    });
    const whole = await size();
    await tap('id="touch-zoom"');
    const larger = await size();
    assert.ok(larger.font >= 11 && larger.text > larger.box && larger.page === 640, JSON.stringify(larger));
    assert.deepEqual((await layout()).outside, []);
    await tap('id="touch-zoom"');
    assert.deepEqual(await size(), whole);
    await tap('pad="1"');
    await waitForText(page, 'Paused');
    await tap('pad="9"');
    await page.waitForFunction(() => !window.tenlanes.rows().join('\n').includes('Paused'), {timeout: WAIT_MS});
    assert.deepEqual(await keyCodes(), [13, 4, 6, 13]);
    // R and L give faster and slower; Back quits, and the recording replays
    // in tenlanes-sim to the page's picture.
    await tapKey('pad="5"');
    await tapKey('pad="4"');
    await tapKey('pad="8"');
    await waitForText(page, 'The game has ended');
    assert.deepEqual(await keyCodes(), [13, 4, 6, 13, 10, 11, 8]);
    const recording = await page.evaluate(() => window.tenlanes.recording().text);
    assert.match(recording, /\nend \d+ quit\n$/);
    const lastPicture = await page.evaluate(() => ({rows: window.tenlanes.rows(), codes: window.tenlanes.codes()}));
    const file = join(scratch, 'touch.keys');
    writeFileSync(file, recording);
    const replayed = simFrames(['--keys', file, '--ticks', '100000']);
    const simLast = replayed[replayed.length - 1];
    assert.deepEqual(lastPicture.rows.slice(0, 24), simLast.rows.slice(0, 24));
    assert.deepEqual(lastPicture.codes.slice(0, 24), simLast.codes.slice(0, 24));
    assert.deepEqual(errors, []);
    await page.close();
  });
  test('sets aside what it finds in its storage that it did not write, says so, and plays', async () => {
    const kept = '2026-01-02T030405Z.keys';
    const score = {waves: 1, date: '2026-01-02', seed: 1, recording: ''};
    const names = Array.from({length: 51}, (_, i) => `2026-01-02T0304${String(i).padStart(2, '0')}Z.keys`);
    const cases = [
      // [what, the table of the best games, the list of recordings]
      ['no JSON at all', '[{', '["2026'],
      ['objects for lists', '{"waves":3}', `{"0":"${kept}"}`],
      ['null', 'null', 'null'],
      ['wrong members', '[null]', '[1,2]'],
      ['a word for a number, a path for a name', JSON.stringify([{...score, waves: 'many'}]), '["../../x.keys"]'],
      ['more than the page keeps', JSON.stringify(Array(11).fill(score)), JSON.stringify(names)],
      ['a field too many, a name twice', JSON.stringify([{...score, extra: 1}]), JSON.stringify([kept, kept])],
    ];
    for (const [index, [what, scores, recordings]] of cases.entries()) {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await setStorage(page, {'tenlanes.scores': scores, 'tenlanes.recordings': recordings,
                              'tenlanes.scores.bad': 'set aside earlier', [`tenlanes.recording.${kept}`]: 'seed 1\n'});
      await page.goto(address + '?seed=11');
      await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: WAIT_MS});
      await press(page, 'ArrowDown');
      const stored = await storedEntries(page);
      const said = await notices(page);
      // Each is kept whole, beside what was set aside before.
      assert.equal(stored['tenlanes.scores.bad.2'], scores, what);
      assert.equal(stored['tenlanes.scores.bad'], 'set aside earlier', what);
      assert.equal(stored['tenlanes.recordings.bad'], recordings, what);
      assert.match(said, /The table of the best games kept in this browser was not one this page writes: it is set aside as "tenlanes\.scores\.bad\.2"/, what);
      assert.match(said, /The list of recordings kept in this browser was not one this page writes: it is set aside as "tenlanes\.recordings\.bad"/, what);
      // The new list names the recordings still kept, and the game in play.
      const playing = await page.evaluate(() => window.tenlanes.recording().name);
      assert.deepEqual(JSON.parse(stored['tenlanes.recordings']), [kept, playing], what);
      assert.deepEqual(await page.$$eval('#recordings a', (links) => links.map((a) => a.textContent)), [playing, kept]);
      assert.equal(stored['tenlanes.scores'], undefined, what);
      if (index === 0) {
        // A game that began its first wave is the new table's first entry.
        for (let i = 0; i < 14; ++i) await press(page, '+');
        await page.waitForFunction(() => /^check 1000 /m.test(window.tenlanes.recording().text), {timeout: WAIT_MS * 2});
        await press(page, 'q');
        await waitForText(page, 'The game has ended');
        const table = await page.evaluate(() => JSON.parse(localStorage.getItem('tenlanes.scores')));
        assert.equal(table.length, 1);
        assert.equal(table[0].seed, 11);
        assert.equal(table[0].recording, playing);
      }
      assert.deepEqual(errors, [], what);
      await page.close();
    }
  });

  test('leaves an entry it cannot set aside for want of room as it is, and plays', async () => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const scores = JSON.stringify({notATable: 'x'.repeat(200000)});
    await setStorage(page, {'tenlanes.scores': scores});
    // The rest of the storage filled, to the last kilobyte.
    await page.evaluate(() => {
      let n = 0;
      for (let size = 1 << 20; size >= 1024; size >>= 1) {
        try {
          for (;;) localStorage.setItem(`filler.${n++}`, 'f'.repeat(size));
        } catch (e) {
          // Full at this size: on with a smaller one.
        }
      }
    });
    await page.goto(address + '?seed=12');
    await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: WAIT_MS});
    await press(page, 'ArrowDown');
    assert.match(await notices(page), /The table of the best games kept in this browser is not one this page writes, and there is no room to set it aside: it is left as it is/);
    assert.equal(await page.evaluate(() => localStorage.getItem('tenlanes.scores')), scores);
    assert.equal(await page.evaluate(() => localStorage.getItem('tenlanes.scores.bad')), null);
    assert.deepEqual(errors, []);
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });

  test('sets aside a recording to watch that it did not keep, and says there is none', async () => {
    const cases = [
      ['text for bytes', "({name: 'a.keys', bytes: 'seed 5\\n'})"],
      ['a number for a name', '({name: 7, bytes: new ArrayBuffer(3)})'],
      ['a field too many', "({name: 'a.keys', bytes: new ArrayBuffer(3), more: 1})"],
      ['more than 64 MiB', "({name: 'a.keys', bytes: new ArrayBuffer(64 * 1024 * 1024 + 1)})"],
      ['a list', '[1, 2]'],
    ];
    for (const [what, watched] of cases) {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await setStorage(page, {}, watched);
      await page.goto(address + '?watch');
      await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: WAIT_MS});
      await waitForText(page, 'There is no recording to watch');
      assert.match(await notices(page), /The recording to watch kept in this browser was not one this page writes: it is set aside as "watched\.bad"/, what);
      assert.deepEqual(errors, [], what);
      await page.close();
    }
  });

  test('watches any recording tenlanes-sim takes, up to 64 MiB, and refuses a larger one', async () => {
    // 600,000 key lines, one a read; and 64 MiB exactly of the shortest key
    // lines there are, all for the first read: the most keys a file can hold.
    const long = join(scratch, 'long.keys');
    writeFileSync(long, 'seed 5\n' + Array.from({length: 600000}, (_, i) => `${i + 1} 9\n`).join(''));
    const largest = join(scratch, 'largest.keys');
    const MIB64 = 64 * 1024 * 1024;
    const lines = Math.floor((MIB64 - 7) / 4);
    writeFileSync(largest, Buffer.concat([Buffer.from('seed 5\n'), Buffer.alloc(lines * 4, '1 9\n'),
                                          Buffer.alloc(MIB64 - 7 - lines * 4, '\n')]));
    for (const [file, shows] of [[long, 'Next Wave'], [largest, 'End of the recording']]) {
      const sim_ = spawnSync(sim, ['--keys', file, '--ticks', '1'], {encoding: 'utf8'});
      assert.equal(sim_.status, 0, sim_.stderr);
      const page = await openGame('');
      await watchFile(page, file);
      await waitForText(page, shows);
      const frames = await page.evaluate(() => window.tenlanes.frames());
      if (file === long) await page.waitForFunction((f) => window.tenlanes.frames() > f + 10, {timeout: WAIT_MS}, frames);
      const memory = await page.evaluate(() => (window.wasmMemory ? wasmMemory.buffer.byteLength : 0));
      console.log(`${file}: the page's memory has grown to ${Math.round(memory / 1048576)} MiB`);
      assert.deepEqual(page.errors, []);
      assert.equal(await notices(page), '');
      await page.close();
    }
    // One byte more is not a recording, for the simulator or the page.
    const over = join(scratch, 'over.keys');
    writeFileSync(over, Buffer.concat([readFileSync(largest), Buffer.from('\n')]));
    const sim_ = spawnSync(sim, ['--keys', over], {encoding: 'utf8'});
    assert.equal(sim_.status, 2);
    assert.match(sim_.stderr, /larger than 64 MiB/);
    const page = await openGame('');
    await (await page.$('#watch-file')).uploadFile(over);
    await page.waitForFunction(() => /larger than 64 MiB/.test(document.getElementById('status').textContent),
                               {timeout: WAIT_MS});
    await page.close();
  });

  test('refuses a recording tenlanes-sim refuses, in its words', async () => {
    const cases = [
      // [file, its bytes]
      ['nul.keys', Buffer.from('seed 5\n1 9\0\n')],
      ['not-text.keys', Buffer.from([...Buffer.from('seed 5\n1 13\n2 '), 0xff, 0xfe, 0x0a])],
      ['nul-in-seed.keys', Buffer.from('seed 5\0\n')],
      ['long-line.keys', Buffer.from('seed 5\n# ' + 'x'.repeat(5000) + '\n')],
      ['two-seeds.keys', Buffer.from('seed 5\n1 13\nseed 6\n')],
      ['after-the-end.keys', Buffer.from('seed 5\nend 3 quit\n4 13\n')],
    ];
    for (const [name, bytes] of cases) {
      writeFileSync(join(scratch, name), bytes);
      const sim_ = spawnSync(sim, ['--keys', name], {encoding: 'utf8', cwd: scratch});
      assert.equal(sim_.status, 2, `${name}: ${sim_.stderr}`);
      const words = sim_.stderr.replace(/^tenlanes-sim: /, '').replace(/\n$/, '');
      assert.ok(words.startsWith(`"${name}":`), words);
      const page = await openGame('');
      await watchFile(page, join(scratch, name));
      await waitForText(page, words.slice(0, 80)).catch(async () =>
        assert.fail(`${name}: never saw\n${words.slice(0, 80)}\non\n${await screenText(page)}`));
      assert.equal(await notices(page), `${words} Any key starts a new game.`);
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });

  test('quit on the pause panel over a lost game\'s message, keeps that game with the waves the message says', async () => {
    const page = await openGame('?seed=1');
    for (let i = 0; i < 14; ++i) await press(page, '+');  // no pause at all: seed 1 loses in its third wave
    await page.waitForFunction(() => window.tenlanes.rows().join('\n').includes('You Lost! You Lasted'),
                               {timeout: WAIT_MS * 4, polling: 50});
    const lasted = Number((await screenText(page)).match(/You Lost! You Lasted (\d+) /)[1]);
    assert.ok(lasted > 1, `${lasted}`);
    await page.keyboard.press('p');
    await waitForText(page, 'Paused');
    await page.keyboard.press('q');
    await waitForText(page, 'The game has ended');
    // Not the new game's first wave: the game lost, and only it.
    const scores = await page.evaluate(() => JSON.parse(localStorage.getItem('tenlanes.scores')));
    assert.deepEqual(scores.filter((s) => s.seed === 1).map((s) => s.waves), [lasted], JSON.stringify(scores));
    // The new game in play had not begun: a defeat and quit, as the terminal's.
    const recording = await page.evaluate(() => window.tenlanes.recording().text);
    assert.match(recording, /\n# the game left in play had not begun its first wave\nend \d+ defeat-and-quit\n$/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
