// Serves the browser build's folder on this machine only, with the headers that make the page
// cross-origin isolated (so WebAssembly threads may run in it), and says how large the page is.
//
// usage: node web/serve.mjs FOLDER [--port N] [--sizes]
//   FOLDER   the built page (build-web/ from scripts/web.sh)
//   --port N the port on 127.0.0.1 (default 8080; the next free one when it is taken)
//   --sizes  only print the sizes and end
//
// Any static web server can host the folder; for threads it must send these two headers with
// every file (without them the page runs, its clouds made on one thread):
//   Cross-Origin-Opener-Policy: same-origin
//   Cross-Origin-Embedder-Policy: require-corp
import { createReadStream, readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

export const isolationHeaders = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.json': 'application/json',
};

// Starts serving `folder`; resolves to the server once it listens (on `port`, or the next free one
// when `port` is taken; 0 for any). `isolated` false leaves the isolation headers out.
export function serveFolder(folder, { port = 0, isolated = true } = {}) {
  const root = resolve(folder);
  const server = createServer((req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path === '/') path = '/index.html';
    // The page is the folder's own files; what lies in folders below it (the build's work) is not.
    const name = path.slice(1);
    const file = join(root, name);
    let size = -1;
    try {
      const stat = statSync(file);
      if (name !== '' && !name.includes('/') && !name.includes('\\') && name !== '..' && stat.isFile()) size = stat.size;
    } catch {}
    const headers = { 'Cache-Control': 'no-cache', ...(isolated ? isolationHeaders : {}) };
    if (size < 0 || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(404, { ...headers, 'Content-Type': 'text/plain' }).end(`${path}: not found\n`);
      return;
    }
    res.writeHead(200, {
      ...headers,
      'Content-Type': types[extname(file).toLowerCase()] || 'application/octet-stream',
      'Content-Length': size,
    });
    if (req.method === 'HEAD') res.end();
    else createReadStream(file).pipe(res);
  });
  return new Promise((resolvePromise, reject) => {
    let tries = 0;
    server.on('error', (error) => {
      if (error.code === 'EADDRINUSE' && port !== 0 && tries++ < 20) server.listen(++port, '127.0.0.1');
      else reject(error);
    });
    server.listen(port, '127.0.0.1', () => resolvePromise(server));
  });
}

// The page's files (the folder's own) by kind, each as it lies and gzip-compressed, as a server
// would send it.
export function pageSizes(folder) {
  const kinds = { wasm: [0, 0], js: [0, 0], data: [0, 0], html: [0, 0], other: [0, 0] };
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const ext = extname(entry.name).toLowerCase();
    const kind = { '.wasm': 'wasm', '.js': 'js', '.mjs': 'js', '.data': 'data', '.html': 'html' }[ext] || 'other';
    const bytes = readFileSync(join(folder, entry.name));
    kinds[kind][0] += bytes.length;
    kinds[kind][1] += gzipSync(bytes, { level: 9 }).length;
  }
  return kinds;
}

export function describeSizes(kinds) {
  const mb = (n) => `${(n / 1048576).toFixed(2)} MB`;
  let total = 0;
  let gzip = 0;
  const lines = [];
  for (const [kind, [raw, packed]] of Object.entries(kinds)) {
    if (raw === 0) continue;
    total += raw;
    gzip += packed;
    lines.push(`  ${kind.padEnd(5)} ${mb(raw).padStart(10)}  (gzip ${mb(packed)})`);
  }
  lines.push(`  total ${mb(total).padStart(10)}  (gzip ${mb(gzip)})`);
  return lines.join('\n');
}

async function main(args) {
  const usage = 'usage: node web/serve.mjs FOLDER [--port N] [--sizes]';
  let folder = null;
  let port = 8080;
  let sizesOnly = false;
  for (let i = 0; i < args.length; i++) {
    const a = args[i];
    if (a === '--help' || a === '-h') {
      console.log(usage);
      return 0;
    } else if (a === '--sizes') {
      sizesOnly = true;
    } else if (a === '--port') {
      port = Number(args[++i]);
      if (!Number.isInteger(port) || port < 1 || port > 65535) {
        console.error(`serve: --port takes a number from 1 to 65535, not "${args[i] ?? ''}"`);
        return 2;
      }
    } else if (a.startsWith('-')) {
      console.error(`serve: unknown option ${a}; ${usage}`);
      return 2;
    } else if (folder === null) {
      folder = a;
    } else {
      console.error(`serve: unexpected operand "${a}"; ${usage}`);
      return 2;
    }
  }
  if (folder === null) {
    console.error(`serve: no FOLDER given; ${usage}`);
    return 2;
  }
  try {
    if (!statSync(join(folder, 'index.html')).isFile()) throw new Error();
  } catch {
    console.error(`serve: ${folder} holds no index.html: build the page first (bash scripts/web.sh --build)`);
    return 1;
  }
  console.log(`the page in ${folder}:\n${describeSizes(pageSizes(folder))}`);
  if (sizesOnly) return 0;
  const server = await serveFolder(folder, { port });
  console.log(`serving ${folder} at http://127.0.0.1:${server.address().port}/ (cross-origin isolated); Ctrl+C ends`);
  await new Promise((done) => {
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.once(signal, done);
  });
  server.close();
  return 0;
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  main(process.argv.slice(2)).then(
    (code) => process.exit(code),
    (error) => {
      console.error(`serve: ${error.message}`);
      process.exit(1);
    },
  );
}
