// Records the exchanges in exchanges.json from a real tenlanes-server: every
// kind of request the game's clients make (tenlanes --submit, --share and
// --watch, and the page's tenlanes-online.js) with the server's answers, as
// they came. The clients' tests replay them (tests/app/protocol_test.cpp,
// tests/web/protocol.test.mjs); run this again when the server's answers
// change, and look at the difference before keeping it:
//   node tests/protocol/record.mjs TENLANES_SERVER [OUT]   (OUT: exchanges.json beside this)
import {execFileSync, spawn} from 'node:child_process';
import {chmodSync, chownSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {createInterface} from 'node:readline';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const serverProgram = process.argv[2];
const out = process.argv[3] || join(here, 'exchanges.json');
if (!serverProgram) {
  console.error('usage: record.mjs TENLANES_SERVER [OUT]');
  process.exit(2);
}

// The games of the exchanges: two that end, short enough to read, one
// uploaded and one shared as it is played.
const recording = readFileSync(join(here, '..', 'recordings', 'lost-twice.keys'), 'utf8');
const shared = readFileSync(join(here, '..', 'recordings', 'walls.keys'), 'utf8');
const lines = shared.split(/(?<=\n)/);
const seedLine = lines.findIndex((l) => l.startsWith('seed ')) + 1;
const middle = lines.findIndex((l) => l.startsWith('check 3000 ')) + 1;  // the first share goes this far
const readOf = (line) => Number(line.split(' ')[line.startsWith('end ') ? 1 : 0]);
const readsAtMiddle = readOf(lines.slice(0, middle).reverse().find((l) => /^\d+ \d+\n$/.test(l)));
const readsAtEnd = readOf(lines[lines.length - 1]);
// The wave the shared game is on at the middle line (its record's "wave"
// there, as tenlanes-sim --ticks 3000 --state gives it), which the player
// says beside the lines; and one past the most a server takes.
const waveAtMiddle = 1;
const waveTooHigh = 1000001;
const token = '0123456789abcdef0123456789abcdef';
const otherToken = 'fedcba9876543210fedcba9876543210';

// The server refuses to run as root: as root it runs as nobody, with its
// database in a folder of nobody's.
const scratch = mkdtempSync(join(tmpdir(), 'tenlanes-protocol-'));
const data = join(scratch, 'server');
mkdirSync(data);
let command = serverProgram;
let args = ['--listen', '127.0.0.1:0', '--database', join(data, 'games.sqlite'), '--uploads-per-minute', '0'];
if (process.getuid() === 0) {
  chownSync(data, Number(execFileSync('id', ['-u', 'nobody'], {encoding: 'utf8'}).trim()), -1);
  chmodSync(scratch, 0o755);
  args = ['--reuid=nobody', '--regid=nogroup', '--clear-groups', command, ...args];
  command = 'setpriv';
}
const server = spawn(command, args, {stdio: ['ignore', 'pipe', 'inherit']});
const base = await new Promise((resolve, reject) => {
  server.on('exit', (code) => reject(new Error(`tenlanes-server ended with ${code}`)));
  createInterface({input: server.stdout}).once('line', (line) => {
    const found = line.match(/^tenlanes-server listening on (http:\/\/127\.0\.0\.1:\d+)\/$/);
    if (found) resolve(found[1]);
    else reject(new Error(`tenlanes-server said: ${line}`));
  });
});

// The answer's headers a client reads; the others (Date, Server...) are
// left out so that a new recording differs only where answers do.
const KEPT = ['content-type', 'retry-after', 'allow', 'cache-control'];
const exchanges = [];
async function exchange(name, method, target, {headers = {}, body, until} = {}) {
  const request = {method, target, headers, ...(body === undefined ? {} : {body})};
  const asking = new AbortController();
  const response = await fetch(base + target, {method, headers, body, signal: asking.signal});
  let text = '';
  if (until) {
    // A stream that stays open: read until `until` has come, then let go.
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    const deadline = Date.now() + 60000;
    while (!until(text)) {
      if (Date.now() > deadline) throw new Error(`${name}: the stream did not say what was awaited: ${text}`);
      const {value, done} = await reader.read();
      if (done) break;
      text += decoder.decode(value, {stream: true});
    }
    asking.abort();
  } else {
    text = await response.text();
  }
  const answerHeaders = {};
  for (const key of KEPT) if (response.headers.has(key)) answerHeaders[key] = response.headers.get(key);
  exchanges.push({name, request, answer: {status: response.status, headers: answerHeaders, body: text}});
  return text;
}
const authorized = (t = token) => ({'Content-Type': 'text/plain; charset=utf-8', Authorization: `Bearer ${t}`});

try {
  await exchange('daily', 'GET', '/api/daily');
  // --submit and the page's Submit: a game, the same game again, a game
  // that does not replay as recorded, a name that is another player's.
  await exchange('upload', 'POST', '/api/games?name=Ann', {headers: authorized(), body: recording});
  await exchange('upload again', 'POST', '/api/games?name=Ann', {headers: authorized(), body: recording});
  await exchange('upload refused', 'POST', '/api/games?name=Ann',
                 {headers: authorized(), body: recording.replace('check 2000 074af2b5f402e17d', 'check 2000 074af2b5f402e17e')});
  await exchange('upload of a name taken', 'POST', '/api/games?name=Ann', {headers: authorized(otherToken), body: recording});
  await exchange('upload without a token', 'POST', '/api/games?name=Ann',
                 {headers: {'Content-Type': 'text/plain; charset=utf-8'}, body: recording});
  await exchange('games got', 'GET', '/api/games');
  // The page's tables and a game's viewer.
  await exchange('scores', 'GET', '/api/scores');
  const day = JSON.parse(exchanges[0].answer.body).day;
  await exchange('scores of the day', 'GET', `/api/scores?day=${day}`);
  await exchange('game', 'GET', '/api/games/1');
  await exchange('game recording', 'GET', '/api/games/1/recording');
  // A game's page: what the replay saw of it, wave by wave.
  await exchange('game story', 'GET', '/api/games/1/story');
  await exchange('no such game', 'GET', '/api/games/2');

  // --share and the page's Share: the start with the lines through the
  // seed line, lines from a line not held yet, the next lines with the
  // reads, the list of games in play, then the rest with the end.
  const start = await exchange('live start', 'POST', '/api/live?name=Bea',
                               {headers: authorized(), body: lines.slice(0, seedLine).join('')});
  const id = JSON.parse(start).game;
  await exchange('live lines past a gap', 'POST', `/api/live/${id}?from=${seedLine + 2}&reads=3`,
                 {headers: authorized(), body: lines.slice(seedLine + 1, middle).join('')});
  await exchange('live lines', 'POST', `/api/live/${id}?from=${seedLine + 1}&reads=${readsAtMiddle}`,
                 {headers: authorized(), body: lines.slice(seedLine, middle).join('')});
  await exchange('live lines of another player', 'POST', `/api/live/${id}?from=${middle + 1}`,
                 {headers: authorized(otherToken), body: lines[middle]});
  await exchange('live games', 'GET', '/api/live');
  // --watch and the page at /live/ID: the stream of a game in play, let go
  // once it has said the reads; taken up again after the end, from the
  // last line it gave.
  await exchange('live stream', 'GET', `/api/live/${id}`, {until: (t) => t.includes('event: reads\n')});
  // What the player does, beside the lines (here none: the player paused),
  // told to a spectator who comes after; then the player plays on.
  await exchange('live status', 'POST', `/api/live/${id}?from=${middle + 1}&reads=${readsAtMiddle}&status=paused`,
                 {headers: authorized(), body: ''});
  await exchange('live stream with the status', 'GET', `/api/live/${id}`,
                 {until: (t) => t.includes('event: status\n')});
  await exchange('live status playing', 'POST', `/api/live/${id}?from=${middle + 1}&reads=${readsAtMiddle}&status=playing`,
                 {headers: authorized(), body: ''});
  // The wave the player's game is on, said beside the lines when it
  // changes (one no server takes is refused), told to a spectator who comes
  // after and shown in the list of games in play.
  await exchange('live wave', 'POST', `/api/live/${id}?from=${middle + 1}&reads=${readsAtMiddle}&wave=${waveAtMiddle}`,
                 {headers: authorized(), body: ''});
  await exchange('live wave refused', 'POST', `/api/live/${id}?from=${middle + 1}&reads=${readsAtMiddle}&wave=${waveTooHigh}`,
                 {headers: authorized(), body: ''});
  await exchange('live stream with the wave', 'GET', `/api/live/${id}`, {until: (t) => t.includes('event: wave\n')});
  await exchange('live games with the waves', 'GET', '/api/live');
  await exchange('live end', 'POST', `/api/live/${id}?from=${middle + 1}&reads=${readsAtEnd}`,
                 {headers: authorized(), body: lines.slice(middle).join('')});
  await exchange('live stream again', 'GET', `/api/live/${id}`, {headers: {'Last-Event-ID': String(middle)}});
  await exchange('live stream of no game', 'GET', '/api/live/0000000000000000');
} finally {
  server.kill('SIGTERM');
  rmSync(scratch, {recursive: true, force: true});
}

writeFileSync(out, JSON.stringify({
  about: 'Requests to a real tenlanes-server and its answers, made by tests/protocol/record.mjs; see docs/protocol.md',
  recording, shared, seedLine, middle, readsAtMiddle, readsAtEnd, waveAtMiddle, token, exchanges,
}, null, 1) + '\n');
console.log(`${exchanges.length} exchanges in ${out}`);
