// tools/web-serve.mjs as tools/web.sh serve runs it, as its own process:
// requests for files that cannot be opened or read, that vanish while they
// are asked for, or whose client goes away, cost that request only, and the
// server goes on answering. Run as an unprivileged user when the test is
// root (root reads any file).
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {chmodSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, unlinkSync, writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const script = join(dirname(fileURLToPath(import.meta.url)), '../../tools/web-serve.mjs');
const WAIT_MS = 60000;
const folder = mkdtempSync(join(tmpdir(), 'tenlanes-serve-'));
const site = join(folder, 'site');
const BIG_BYTES = 8 << 20;

let server;
let address;
let stderr = '';

function startServer() {
  const command = process.getuid() === 0
    ? ['setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', process.execPath, script, site, '0']]
    : [process.execPath, [script, site, '0']];
  server = spawn(command[0], command[1], {stdio: ['ignore', 'pipe', 'pipe']});
  server.stderr.on('data', (d) => { stderr += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`the server never said where it listens: ${stderr}`)), WAIT_MS);
    server.stdout.on('data', (d) => {
      out += d;
      const at = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (at) {
        clearTimeout(timer);
        resolve(at[0]);
      }
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code}): ${stderr}`)));
  });
}

// One request: its status and body, or the error that ended it.
function ask(path, {method = 'GET', abortAfterFirstChunk = false} = {}) {
  return new Promise((resolve) => {
    const req = request(address + path.replace(/^\//, ''), {method, agent: false}, (res) => {
      const chunks = [];
      res.on('data', (chunk) => {
        chunks.push(chunk);
        if (abortAfterFirstChunk) {
          req.destroy();
          resolve({status: res.statusCode, aborted: true});
        }
      });
      res.on('end', () => resolve({status: res.statusCode, body: Buffer.concat(chunks)}));
      res.on('error', (error) => resolve({status: res.statusCode, error}));
    });
    req.on('error', (error) => resolve({error}));
    req.end();
  });
}

async function assertStillServing() {
  const home = await ask('/');
  assert.equal(home.status, 200, `the server no longer answers: ${home.error || ''} ${stderr}`);
  assert.equal(home.body.toString(), '<p>home</p>\n');
  assert.equal(server.exitCode, null);
}

before(async () => {
  chmodSync(folder, 0o755);
  mkdirSync(site, {mode: 0o755});
  chmodSync(site, 0o755);
  const put = (name, text, mode = 0o644) => {
    writeFileSync(join(site, name), text);
    chmodSync(join(site, name), mode);
  };
  put('index.html', '<p>home</p>\n');
  put('unreadable.js', 'secret\n', 0o000);
  put('big.wasm', Buffer.alloc(BIG_BYTES, 7));
  mkdirSync(join(site, 'closed'));
  put('closed/inside.js', 'x\n');
  chmodSync(join(site, 'closed'), 0o000);
  mkdirSync(join(site, 'folder.js'));
  writeFileSync(join(folder, 'outside.js'), 'outside\n');
  symlinkSync(join(folder, 'outside.js'), join(site, 'link-out.js'));
  execFileSync('mkfifo', [join(site, 'fifo.js')]);
  address = await startServer();
});

after(() => {
  if (server && server.exitCode === null) server.kill();
  chmodSync(join(site, 'closed'), 0o755);
  rmSync(folder, {recursive: true, force: true});
});

describe('tools/web-serve.mjs', () => {
  test('answers every request that fails with its status, and goes on serving', async () => {
    const cases = [
      // [what, request path, method, status]
      ['the page', '/', 'GET', 200],
      ['a file it may not read', '/unreadable.js', 'GET', 403],
      ['a file it may not read, headers only', '/unreadable.js', 'HEAD', 403],
      ['a file in a folder it may not enter', '/closed/inside.js', 'GET', 403],
      ['a FIFO, which would block an open', '/fifo.js', 'GET', 404],
      ['a folder', '/folder.js', 'GET', 404],
      ['a folder without its index', '/folder.js/', 'GET', 404],
      ['a link out of the folder', '/link-out.js', 'GET', 404],
      ['a missing file', '/missing.js', 'GET', 404],
      ['out of the folder', '/../outside.js', 'GET', 404],
      ['out of the folder, encoded', '/%2e%2e/outside.js', 'GET', 404],
      ['a path that is no text', '/%E0%A4%A.js', 'GET', 400],
      ['a NUL in the path', '/index.html%00.js', 'GET', 400],
      ['another method', '/', 'POST', 405],
    ];
    for (const [what, path, method, status] of cases) {
      const got = await ask(path, {method});
      assert.equal(got.status, status, `${what} (${path}): ${got.error || ''}`);
      await assertStillServing();
    }
    assert.equal(stderr, '');
  });

  test('goes on when a file vanishes and comes back while it is asked for, and when clients leave mid-answer', async () => {
    // A second process takes the file away and puts it back as fast as it
    // can, so that some requests find it at the look-up and not at the open.
    const flicker = join(site, 'flicker.js');
    const flickering = spawn(process.execPath, ['-e', `
      const fs = require('node:fs');
      for (;;) { try { fs.writeFileSync(${JSON.stringify(flicker)}, 'here\\n', {mode: 0o644}); fs.unlinkSync(${JSON.stringify(flicker)}); } catch (e) {} }
    `], {stdio: 'ignore'});
    try {
      const statuses = new Map();
      for (let i = 0; i < 1500; ++i) {
        const got = await ask('/flicker.js');
        assert.ok(got.status === 200 || got.status === 404, `request ${i}: ${got.status} ${got.error || ''} ${stderr}`);
        if (got.status === 200) assert.ok(['here\n', ''].includes(got.body.toString()), JSON.stringify(got.body.toString()));
        statuses.set(got.status, (statuses.get(got.status) || 0) + 1);
      }
      console.log('vanishing file:', JSON.stringify([...statuses]));
    } finally {
      flickering.kill();
    }
    await assertStillServing();
    for (let i = 0; i < 20; ++i) {
      const got = await ask('/big.wasm', {abortAfterFirstChunk: true});
      assert.equal(got.status, 200, `${got.error || ''}`);
    }
    const whole = await ask('/big.wasm');
    assert.equal(whole.status, 200);
    assert.equal(whole.body.length, BIG_BYTES);
    await assertStillServing();
    assert.equal(stderr, '');
  });
});
