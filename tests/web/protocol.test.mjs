// The page's online side (tenlanes-online.js) against the exchanges recorded
// from a real tenlanes-server (tests/protocol/exchanges.json, made by
// tests/protocol/record.mjs), which tenlanes's own client is held to by
// tests/app/protocol_test.cpp: a fake server answers each request with the
// answer the real one gave to the same request, and refuses any request it
// was never asked. The page is the real index.html and script, in headless
// Chromium; the program under them is a stand-in that gives the recording
// and the reads, so that of the page's build only what it adds to the
// page's files is needed (its copy of the bounds, its icon).
//   TENLANES_WEB_PAGE  the built page
//   CHROMIUM   the browser (default /usr/bin/chromium)
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync, mkdtempSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {launchChromium} from './chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const pageSource = join(here, '..', '..', 'src', 'web', 'page');
const fixtures = JSON.parse(readFileSync(join(here, '..', 'protocol', 'exchanges.json'), 'utf8'));
const WAIT_MS = 60000;
const scratch = mkdtempSync(join(tmpdir(), 'tenlanes-protocol-'));

const exchange = (name) => {
  const found = fixtures.exchanges.find((e) => e.name === name);
  assert.ok(found, `no exchange ${name}`);
  return found;
};
const liveId = JSON.parse(exchange('live start').answer.body).game;
const sharedLines = fixtures.shared.split(/(?<=\n)/);

// The page as the server gives it, with a stand-in for the program: the
// recording in play (window.tenlanes.recording), the program's side the
// page's script calls (Module.tenlanesPage), its count of reads. A game's
// story and the games being played (tenlanes-story.js) are the real
// server's to show (online.test.mjs).
const indexHtml = readFileSync(join(pageSource, 'index.html'), 'utf8')
  .replace(/<link rel="preload" href="tenlanes.wasm"[^>]*>/, '')
  .replace('<link rel="stylesheet" href="tenlanes-story.css">', '')
  .replace('<script src="tenlanes-story.js"></script>', '')
  .replace('<script src="tenlanes-page.js"></script>', '')
  .replace('<script src="tenlanes.js"></script>', '')
  .replace('<script src="tenlanes-online.js"></script>',
           '<script src="/stand-in.js"></script>\n<script src="/tenlanes-online.js"></script>');
const standIn = `
window.inPlay = {name: 'game', text: ''};
window.readsNow = 0;
window.statusNow = 0;  // a place in the program's words: 0 playing, 3 paused
window.waveNow = 0;  // the wave the game is on; 0: not begun
window.notices = [];
window.tenlanes = {recording: () => window.inPlay};
window.Module = {
  tenlanesPage: {recordLine() {}, showNotice(text) { window.notices.push(text); }},
  _tenlanes_reads_so_far: () => window.readsNow,
  _tenlanes_player_status: () => window.statusNow,
  _tenlanes_wave_so_far: () => window.waveNow,
};
`;

// The fake server: the page and its script, and the exchanges of the test
// in play, each answered once, in the order given among those a request
// fits.
let left = [];
let answered = [];
let unasked = [];
let withStory = false;  // whether the page in play has the script that tells the story
const storyScript = '<script src="/tenlanes-story.js"></script>\n</body>';
function fits(asked, request, body) {
  const token = asked.headers.Authorization;
  const tokenFits = token === undefined ? request.headers.authorization === undefined
                                        : /^Bearer [0-9a-f]{32}$/.test(request.headers.authorization || '');
  return asked.method === request.method && asked.target === request.url && (asked.body || '') === body && tokenFits &&
         (asked.headers['Last-Event-ID'] || '') === (request.headers['last-event-id'] || '');
}
const server = createServer((request, response) => {
  const path = request.url.split('?')[0];
  if (request.method === 'GET' && (path === '/' || /^\/live\/[0-9a-f]{16}$/.test(path))) {
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'})
      .end(withStory ? indexHtml.replace('</body>', storyScript) : indexHtml);
    return;
  }
  // A game's page, with the script that tells its story.
  if (request.method === 'GET' && /^\/games\/\d+$/.test(path)) {
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'})
      .end(indexHtml.replace('</body>', storyScript));
    return;
  }
  if (path === '/tenlanes-story.js') {
    response.writeHead(200, {'Content-Type': 'text/javascript'}).end(readFileSync(join(pageSource, 'tenlanes-story.js')));
    return;
  }
  if (path === '/stand-in.js' || path === '/tenlanes-online.js') {
    const script = path === '/stand-in.js' ? standIn : readFileSync(join(pageSource, 'tenlanes-online.js'));
    response.writeHead(200, {'Content-Type': 'text/javascript'}).end(script);
    return;
  }
  // What the build adds to the page's files, wherever the page is: the
  // bounds it shares with the server, made from their header, and the icon.
  const built = path.match(/\/(tenlanes-limits\.js|favicon\.ico)$/);
  if (built) {
    response.writeHead(200, {'Content-Type': built[1].endsWith('.js') ? 'text/javascript' : 'image/x-icon'})
      .end(readFileSync(join(process.env.TENLANES_WEB_PAGE, built[1])));
    return;
  }
  // The style beside the page, wherever the page is (as the server serves it).
  const style = path.match(/\/(tenlanes-(?:page|online)\.css)$/);
  if (style) {
    response.writeHead(200, {'Content-Type': 'text/css'}).end(readFileSync(join(pageSource, style[1])));
    return;
  }
  const chunks = [];
  request.on('data', (c) => chunks.push(c));
  request.on('end', () => {
    const body = Buffer.concat(chunks).toString('utf8');
    const at = left.findIndex((e) => fits(e.request, request, body));
    if (at < 0) {
      unasked.push(`${request.method} ${request.url} (last-event-id ${request.headers['last-event-id'] || ''}) ` +
                   `${body.length} bytes`);
      response.writeHead(400, {'Content-Type': 'application/json'})
        .end('{"status":400,"error":"not a request the server was recorded answering"}\n');
      return;
    }
    const [e] = left.splice(at, 1);
    answered.push(e.name);
    response.writeHead(e.answer.status, e.answer.headers).end(e.answer.body);
  });
});

let base;
let browser;
before(async () => {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await launchChromium(join(scratch, 'profile'));
});
after(async () => {
  if (browser) await browser.close();
  server.close();
  rmSync(scratch, {recursive: true, force: true});
});

// The page at `path`, answered with the exchanges named, in a context of
// its own (its storage, its player token); it has looked for its server.
// With `story`, the page at / or /live/ID has the script that tells the
// story too (as /games/ID always has).
async function openPage(path, names, {story = false} = {}) {
  withStory = story;
  left = names.map(exchange);
  answered = [];
  unasked = [];
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(base + path);
  page.problems = problems;
  page.close = () => context.close();
  return page;
}
const textOf = (page, selector) => page.$eval(selector, (e) => e.textContent);
const linkOf = (page, selector) => page.$eval(`${selector} a`, (a) => a.getAttribute('href'));
const waitForText = (page, selector, text) =>
  page.waitForFunction((s, t) => document.querySelector(s).textContent.startsWith(t), {timeout: WAIT_MS}, selector, text);
const lookedForItsServer = ['daily', 'scores', 'scores of the day'];

describe('the page against the exchanges recorded from a real server', () => {
  test('tells a game\'s story from what the server\'s replay saw', async () => {
    const page = await openPage('/games/1', ['game story', 'game recording', ...lookedForItsServer]);
    await page.waitForFunction(() => !document.getElementById('story').hidden, {timeout: WAIT_MS});
    const shown = await page.evaluate(() => ({
      head: document.getElementById('story-head').textContent,
      plots: [...document.querySelectorAll('#story svg')].map((s) => s.getAttribute('aria-label')),
    }));
    const game = JSON.parse(exchange('game story').answer.body);
    assert.ok(shown.head.startsWith(`${game.name}'s game${game.waves} waves · seed ${game.seed}`), shown.head);
    assert.equal(shown.plots.length, 3, shown.plots.join(', '));
    assert.deepEqual(unasked, []);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
  test('lists the games being played with the wave each player says', async () => {
    const page = await openPage('/', [...lookedForItsServer, 'live games with the waves'], {story: true});
    await page.waitForFunction(() => !document.getElementById('playing-now').hidden, {timeout: WAIT_MS});
    const items = await page.$$eval('#playing-now li', (list) => list.map((li) => li.textContent));
    assert.deepEqual(items, [`Bea's game · wave ${fixtures.waveAtMiddle} · seed 77`]);
    assert.equal(await page.$eval('#playing-now li a', (a) => a.getAttribute('href')), `/live/${liveId}`);
    assert.deepEqual(unasked, []);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
  test('finds its server and shows its tables', async () => {
    const page = await openPage('/', lookedForItsServer);
    await page.waitForFunction(() => window.tenlanesOnline.checked(), {timeout: WAIT_MS});
    assert.equal(await page.evaluate(() => window.tenlanesOnline.online()), true);
    const daily = JSON.parse(exchange('daily').answer.body);
    assert.equal(await page.$eval('#today', (a) => a.getAttribute('href')), `/?seed=${daily.seed}`);
    const cells = await page.$$eval('#online-scores tbody tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
    assert.deepEqual(cells, [['1', 'Ann', '2', '4', daily.day, 'Watch']]);
    // The row's link to its game, and its name's to the player's games.
    assert.equal(await page.$eval('#online-scores tbody a[href^="/games/"]', (a) => a.getAttribute('href')), '/games/1');
    assert.equal(await page.$eval('#online-scores tbody a[href^="/players/"]', (a) => a.getAttribute('href')),
                 '/players/Ann');
    assert.deepEqual(await page.$$eval('#daily-scores tbody tr', (rows) => rows.map((r) => r.textContent)),
                     ['No games scored yet']);
    assert.deepEqual(unasked, []);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('derives each server\'s token from the player\'s secret as tenlanes does', async () => {
    const page = await openPage('/', lookedForItsServer);
    const vector = JSON.parse(readFileSync(join(here, '..', 'protocol', 'server_tokens.json'), 'utf8'));
    for (const {secret, origin, token} of vector)
      assert.equal(await page.evaluate((s, o) => window.tenlanesServerToken(s, o), secret, origin), token, origin);
    await page.close();
  });

  // What the page says of each answer to an upload.
  const uploads = [
    ['upload', 'Accepted: place 1, 2 waves. Watch it', '/games/1'],
    ['upload again', 'The server had this game already: place 1, 2 waves. Watch it', '/games/1'],
    ['upload refused', 'Not accepted: out of step at tick 2000: the recording says 074af2b5f402e17e, this game gives ' +
                       '074af2b5f402e17d', null],
    ['upload of a name taken', 'Not accepted: the name Ann belongs to another player', null],
  ];
  for (const [name, said, link] of uploads) {
    test(`submits a game: ${name}`, async () => {
      const accepted = link !== null;
      const page = await openPage('/', [...lookedForItsServer, name, ...(accepted ? ['scores', 'scores of the day'] : [])]);
      await page.waitForFunction(() => window.tenlanesOnline.checked(), {timeout: WAIT_MS});
      await page.evaluate((text) => { window.inPlay = {name: 'game', text}; }, exchange(name).request.body);
      await page.type('#player-name', 'Ann');
      await page.click('#submit-game');
      await waitForText(page, '#submit-status', said.slice(0, 12));
      assert.equal(await textOf(page, '#submit-status'), said);
      if (accepted) {
        assert.equal(await linkOf(page, '#submit-status'), link);
        await page.waitForFunction(() => document.querySelectorAll('#online-scores tbody tr').length > 0);
      }
      assert.deepEqual(unasked, []);
      assert.ok(answered.includes(name));
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }

  // The page sharing the game in play, the server holding it through the
  // middle line, and `record(reads, text)`, which gives the page the next
  // lines with the reads they came with, in one turn, as the program stores
  // them.
  const upTo = (from, to) => sharedLines.slice(from, to).join('');
  async function sharedThroughTheMiddle(last) {
    const page = await openPage('/', [...lookedForItsServer, 'live start', 'live lines', last]);
    await page.waitForFunction(() => window.tenlanesOnline.checked(), {timeout: WAIT_MS});
    await page.evaluate((text) => { window.inPlay = {name: 'game', text}; }, upTo(0, fixtures.seedLine));
    await page.type('#player-name', 'Bea');
    await page.click('#share-game');
    await waitForText(page, '#share-status', 'Shared:');
    assert.equal(await linkOf(page, '#share-status'), `/live/${liveId}`);
    const record = (reads, text) => page.evaluate((r, t) => {
      window.readsNow = r;
      window.Module.tenlanesPage.recordLine(t);
    }, reads, text);
    await record(fixtures.readsAtMiddle, upTo(fixtures.seedLine, fixtures.middle));
    const deadline = Date.now() + WAIT_MS;
    while (!answered.includes('live lines') && unasked.length === 0 && Date.now() < deadline)
      await new Promise((resolve) => setTimeout(resolve, 20));
    return {page, record};
  }

  test('shares the game in play as the server takes it', async () => {
    const {page, record} = await sharedThroughTheMiddle('live end');
    await record(fixtures.readsAtEnd, upTo(fixtures.middle));
    await waitForText(page, '#share-status', 'The game has ended');
    assert.equal(await textOf(page, '#share-status'), 'The game has ended, place 1: Watch it');
    assert.equal(await linkOf(page, '#share-status'), '/games/2');
    assert.deepEqual(unasked, []);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('tells what the player does beside the lines, as the server takes it', async () => {
    const {page} = await sharedThroughTheMiddle('live status');
    await page.evaluate(() => { window.statusNow = 3; });  // paused, between keys
    const deadline = Date.now() + WAIT_MS;
    while (!answered.includes('live status') && unasked.length === 0 && Date.now() < deadline)
      await new Promise((resolve) => setTimeout(resolve, 20));
    assert.deepEqual(unasked, []);
    assert.ok(answered.includes('live status'), answered.join(', '));
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  // A wave past the most a server takes (which it refuses) is never said:
  // the status goes alone while it stands, and a wave goes once it changes.
  test('says the wave the game is on beside the lines, as the server takes it', async () => {
    const {page} = await sharedThroughTheMiddle('live status');
    left.push(...['live status playing', 'live wave refused', 'live wave'].map(exchange));
    const answeredAs = async (name) => {
      const deadline = Date.now() + WAIT_MS;
      while (!answered.includes(name) && unasked.length === 0 && Date.now() < deadline)
        await new Promise((resolve) => setTimeout(resolve, 20));
      assert.deepEqual(unasked, []);
      assert.ok(answered.includes(name), answered.join(', '));
    };
    await page.evaluate(() => { window.waveNow = 1000001; window.statusNow = 3; });
    await answeredAs('live status');
    await page.evaluate(() => { window.statusNow = 0; });
    await answeredAs('live status playing');
    await page.evaluate((wave) => { window.waveNow = wave; }, fixtures.waveAtMiddle);
    await answeredAs('live wave');
    assert.ok(!answered.includes('live wave refused'), answered.join(', '));
    assert.doesNotMatch(await textOf(page, '#share-status'), /stopped/);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('stops sharing at a refusal, in the server\'s words', async () => {
    const {page, record} = await sharedThroughTheMiddle('live lines of another player');
    // The request the other player made said no reads.
    await record(0, upTo(fixtures.middle, fixtures.middle + 1));
    await waitForText(page, '#share-status', 'Sharing stopped');
    assert.equal(await textOf(page, '#share-status'),
                 'Sharing stopped: this live game is another player\'s. Submit the game once it has ended to put it on ' +
                 'the table.');
    assert.deepEqual(unasked, []);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('watches a game as it is played across a connection lost, and says when the server knows none', async () => {
    const page = await openPage(`/live/${liveId}`, ['live stream', 'live stream again', ...lookedForItsServer]);
    const seen = await page.evaluate(() => new Promise((resolve) => {
      const got = {lines: [], reads: []};
      window.tenlanesLiveGame.follow({
        line: ([number, text]) => got.lines.push(`${number} ${text}`),
        reads: (n) => got.reads.push(n),
        over: (why) => resolve({...got, why}),
      });
    }));
    assert.deepEqual(seen.lines, sharedLines.map((l, i) => `${i + 1} ${l.replace(/\n$/, '')}`));
    assert.deepEqual(seen.reads, [fixtures.readsAtMiddle]);
    assert.equal(seen.why, '');
    assert.deepEqual(await page.evaluate(() => window.notices),
                     [`The game has ended: the server keeps it at ${base}/games/2`]);
    assert.deepEqual(unasked, []);
    await page.close();

    // A spectator who comes after the player paused is told it, after the lines.
    const told = await openPage(`/live/${liveId}`, ['live stream with the status', ...lookedForItsServer]);
    const heard = await told.evaluate(() => new Promise((resolve) => {
      let lines = 0;
      window.tenlanesLiveGame.follow({
        line: () => ++lines,
        reads() {},
        status: (word) => resolve({word, lines}),
        link() {},
        over() {},
      });
    }));
    assert.deepEqual(heard, {word: 'paused', lines: fixtures.middle});
    await told.close();

    // A spectator who comes after the player said its wave is told it, and
    // the header says it beside what the list of games in play gives.
    const waved = await openPage(`/live/${liveId}`, ['live games with the waves', 'live stream with the wave',
                                                     ...lookedForItsServer], {story: true});
    // The stream is followed from the page's start; the header follows its wave.
    await waved.waitForFunction((w) => window.tenlanesLiveGame.wave() === w, {timeout: WAIT_MS}, fixtures.waveAtMiddle);
    await waved.waitForFunction(() => !document.getElementById('story-head').hidden, {timeout: WAIT_MS});
    assert.equal(await textOf(waved, '#story-head p'), `${fixtures.waveAtMiddle} wave so far · seed 77 · started ` +
                 JSON.parse(exchange('live games with the waves').answer.body)[0].started.replace('T', ' ').replace('Z', ' UTC'));
    assert.deepEqual(unasked, []);
    assert.deepEqual(waved.problems, []);
    await waved.close();

    const none = await openPage('/live/0000000000000000',
                                ['live stream of no game', 'live stream of no game', ...lookedForItsServer]);
    const why = await none.evaluate(() => new Promise((resolve) => {
      window.tenlanesLiveGame.follow({line() {}, reads() {}, over: resolve});
    }));
    assert.equal(why, 'the server has no game 0000000000000000');
    assert.deepEqual(unasked, []);
    await none.close();
  });
});
