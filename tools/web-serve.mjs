// Serves a folder of static files on 127.0.0.1, for the page's local play and
// its tests: GET and HEAD only, files under the folder only, no listings.
//   node tools/web-serve.mjs FOLDER [PORT]     (PORT 0 or none: a free one)
// Prints the address once it listens.
//
// No request ends the server: a file that cannot be opened or read, that
// vanishes between its look-up and its opening, or a client that goes away
// mid-answer, costs that request only (an error status, or a cut answer
// once its headers are out).
import {createServer} from 'node:http';
import {constants, realpathSync} from 'node:fs';
import {open, realpath} from 'node:fs/promises';
import {extname, join, sep} from 'node:path';
import {pipeline} from 'node:stream/promises';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// The status for a file that could not be opened: missing (or made of
// links) is not found, not permitted is forbidden, anything else our fault.
function statusFor(error) {
  switch (error && error.code) {
    case 'ENOENT': case 'ENOTDIR': case 'ELOOP': case 'ENAMETOOLONG': return 404;
    case 'EACCES': case 'EPERM': return 403;
    default: return 500;
  }
}

function answer(response, status, headers = {}) {
  if (response.headersSent) response.destroy();
  else response.writeHead(status, headers).end();
}

async function serveFile(root, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    answer(response, 405, {Allow: 'GET, HEAD'});
    return;
  }
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  } catch (e) {
    path = null;
  }
  if (path === null || path.includes('\0')) {
    answer(response, 400);
    return;
  }
  if (path.endsWith('/')) path += 'index.html';
  try {
    path = await realpath(join(root, path));
  } catch (e) {
    answer(response, statusFor(e));
    return;
  }
  const type = TYPES[extname(path)];
  if (!path.startsWith(root + sep) || !type) {
    answer(response, 404);
    return;
  }
  // Opened without following a link put there since the look-up and without
  // waiting on a FIFO; what is open is then checked to be a plain file.
  let file;
  try {
    file = await open(path, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
    const stat = await file.stat();
    if (!stat.isFile()) {
      answer(response, 404);
      return;
    }
    response.writeHead(200, {'Content-Type': type, 'Content-Length': stat.size, 'Cache-Control': 'no-cache'});
    if (request.method === 'HEAD' || stat.size === 0) {
      response.end();
      return;
    }
    // As many bytes as the headers promised, even from a file that grows;
    // the stream closes the file however the answer ends.
    const stream = file.createReadStream({start: 0, end: stat.size - 1});
    file = null;
    await pipeline(stream, response);
  } catch (e) {
    answer(response, statusFor(e));
  } finally {
    if (file) await file.close().catch(() => {});
  }
}

export function serveFolder(folder, port = 0) {
  const root = realpathSync(folder);
  const server = createServer((request, response) => {
    serveFile(root, request, response).catch(() => answer(response, 500));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve(server);
    });
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port = '0'] = process.argv.slice(2);
  if (!folder || !/^\d{1,5}$/.test(port) || Number(port) > 65535) {
    console.error('usage: node tools/web-serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  let server;
  try {
    server = await serveFolder(folder, Number(port));
  } catch (e) {
    console.error(`web-serve: cannot serve ${JSON.stringify(folder)} on port ${port}: ${e.message}`);
    process.exit(2);
  }
  console.log(`Ten Lanes is served at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops it)`);
}
