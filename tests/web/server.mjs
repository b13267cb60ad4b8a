// A static file server on the loopback address, on a port the system picks, for the page and
// the test page. It sends the cross-origin isolation headers a page with threads needs.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// `mounts` maps a path prefix ("/", "/test/") to a folder.
export function serve(mounts) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const prefix = Object.keys(mounts).filter((p) => url.pathname.startsWith(p)).sort((a, b) => b.length - a.length)[0];
    let file = null;
    if (prefix !== undefined) {
      const root = path.resolve(mounts[prefix]);
      const candidate = path.resolve(root, '.' + path.posix.normalize('/' + decodeURIComponent(url.pathname.slice(prefix.length))));
      if (candidate === root || candidate.startsWith(root + path.sep)) file = candidate;
    }
    let stat = null;
    try {
      if (file) stat = statSync(file);
      if (stat && stat.isDirectory()) {
        file = path.join(file, 'index.html');
        stat = statSync(file);
      }
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
      'Content-Length': stat.size,
      'Cache-Control': 'no-store',
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
    });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}
