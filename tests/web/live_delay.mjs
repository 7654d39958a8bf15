// The delay from a key at a sharing player to its change on the spectators'
// screens, for tools/live-figures.sh (a measurement, not a test): KEYS times
// the speed keys (+ and - by turns, so the panel's "Speed: N" changes each
// time) are sent to the player's terminal in tmux, and the screens are
// polled until each spectator shows the new speed: tenlanes --watch in tmux
// and the page in headless Chromium. Prints the median, 99th percentile and
// most of each, in ms, from the key sent.
//   node tests/web/live_delay.mjs TMUX_SOCKET PLAYER WATCHER PAGE_URL KEYS [OTHER_PLAYER]
// OTHER_PLAYER, a tmux session of an unshared game, gets the same keys.
//   CHROMIUM        the browser (default /usr/bin/chromium)
//   WINDOW_ID       a tenlanes --watch in a window on $DISPLAY, watched too:
//   WINDOW_PICTURE  through tests/window/window_picture, the pixels where the
//                   speed's number stands, until they change
import {execFile} from 'node:child_process';
import {mkdtempSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {promisify} from 'node:util';
import puppeteer from 'puppeteer-core';

const run = promisify(execFile);
const [socket, player, watcher, pageUrl, keysText, other] = process.argv.slice(2);
const keys = Number(keysText);
const tmux = (...args) => run('tmux', ['-L', socket, ...args]);
const screenOf = async (target) => (await tmux('capture-pane', '-p', '-t', target)).stdout;
const speedOf = (text) => {
  const m = /Speed: *(\d+)/.exec(text);
  return m ? Number(m[1]) : null;
};
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  userDataDir: mkdtempSync(join(tmpdir(), 'live-delay-')),
  args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
});
const page = await browser.newPage();
await page.goto(pageUrl);
await page.waitForFunction(() => window.tenlanes.frames() > 0 && /Speed:/.test(window.tenlanes.rows().join('\n')),
                           {timeout: 120000});
const pageSpeed = async () => speedOf(await page.evaluate(() => window.tenlanes.rows().join('\n')));

// Waits until `look` gives `speed`; the ms from `t0`, or null past 10 s.
async function until(look, speed, t0) {
  for (;;) {
    if ((await look()) === speed) return performance.now() - t0;
    if (performance.now() - t0 > 10000) return null;
    await sleep(2);
  }
}

// The window: the box of the speed's number, from where the terminal
// watcher shows it and the window's picture spans.
const windowId = process.env.WINDOW_ID;
let windowLook = null;
if (windowId) {
  const picture = async (...box) => (await run(process.env.WINDOW_PICTURE, [windowId, ...box.map(String)])).stdout.trim();
  // The window holds the picture's 80 x 25 cells, whole.
  const [, , width, height] = (await picture()).split(' ').map(Number);
  const left = 0, top = 0, right = width - 1, bottom = height - 1;
  const rows = (await screenOf(watcher)).split('\n');
  const row = rows.findIndex((r) => /Speed: *\d+/.test(r));
  const col = rows[row].search(/\d/);
  const cellW = (right - left + 1) / 80, cellH = (bottom - top + 1) / 25;
  const box = [Math.round(left + col * cellW), Math.round(top + (row + 0.1) * cellH), Math.round(3 * cellW),
               Math.round(0.8 * cellH)];
  windowLook = async () => (await picture(...box)).split(' ')[8];
}
const delays = {player: [], terminal: [], page: [], window: []};
let lost = 0;
let speed = speedOf(await screenOf(player));
// Both spectators level with the player, and a moment more (the page's
// first pictures after it caught up), before the first key.
await until(() => screenOf(watcher).then(speedOf), speed, performance.now());
await until(pageSpeed, speed, performance.now());
await sleep(1000);
for (let i = 0; i < keys; ++i) {
  const key = i % 2 === 0 ? '+' : '-';
  speed += key === '+' ? -5 : 5;
  const windowBefore = windowLook ? await windowLook() : null;
  const t0 = performance.now();
  await tmux('send-keys', '-t', player, key);
  if (other) await tmux('send-keys', '-t', other, key);
  const [p, t, w, x] = await Promise.all([
    until(() => screenOf(player).then(speedOf), speed, t0),
    until(() => screenOf(watcher).then(speedOf), speed, t0),
    until(pageSpeed, speed, t0),
    windowLook ? until(async () => ((await windowLook()) !== windowBefore ? speed : null), speed, t0) : null,
  ]);
  if (x !== null) delays.window.push(x);
  if (p === null || t === null || w === null) ++lost;
  if (p !== null) delays.player.push(p);
  if (t !== null) delays.terminal.push(t);
  if (w !== null) delays.page.push(w);
  if (Math.max(p ?? 0, t ?? 0, w ?? 0) > 250)
    console.log(`  key ${i + 1}: the player ${p?.toFixed(0)} ms, the terminal ${t?.toFixed(0)} ms, the page ${w?.toFixed(0)} ms`);
  await sleep(200 + Math.random() * 300);
}
await browser.close();

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
for (const [name, list] of Object.entries(delays)) {
  const sorted = list.slice().sort((a, b) => a - b);
  if (sorted.length === 0) {
    if (name === 'window' && !windowLook) continue;
    console.log(`  ${name.padEnd(22)} no change seen`);
    continue;
  }
  console.log(`  ${(name === 'player' ? 'the player itself' : `spectator, ${name}`).padEnd(22)} ` +
              `median ${quantile(sorted, 0.5).toFixed(0)} ms, p99 ${quantile(sorted, 0.99).toFixed(0)} ms, ` +
              `most ${sorted[sorted.length - 1].toFixed(0)} ms (${sorted.length} keys)`);
}
if (lost > 0) console.log(`  ${lost} keys not seen everywhere within 10 s`);
