// Serves a folder of static files on 127.0.0.1, for the page's local play and
// its tests: GET and HEAD only, files under the folder only, no listings.
//   node tools/web-serve.mjs FOLDER [PORT]     (PORT 0 or none: a free one)
// Prints the address once it listens.
import {createServer} from 'node:http';
import {createReadStream, realpathSync, statSync} from 'node:fs';
import {extname, join, sep} from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

export function serveFolder(folder, port = 0) {
  const root = realpathSync(folder);
  const server = createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, {Allow: 'GET, HEAD'}).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
      if (path.endsWith('/')) path += 'index.html';
      path = realpathSync(join(root, path));
    } catch (e) {
      response.writeHead(404).end();
      return;
    }
    const type = TYPES[extname(path)];
    if (!path.startsWith(root + sep) || !type || !statSync(path).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-cache'});
    if (request.method === 'HEAD') response.end();
    else createReadStream(path).pipe(response);
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port = '0'] = process.argv.slice(2);
  if (!folder || !/^\d{1,5}$/.test(port) || Number(port) > 65535) {
    console.error('usage: node tools/web-serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  const server = await serveFolder(folder, Number(port));
  console.log(`Ten Lanes is served at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops it)`);
}
