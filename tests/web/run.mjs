// The browser version's tests: the page in headless Chromium against the native build.
//
//   node tests/web/run.mjs --page build-web --native build [--out DIR] [--only NAME,...]
//
// --page is the folder scripts/web.sh --build makes; --native a native build with
// tools/capture/lumare-capture, tests/web/web_decode_pictures and show/ (the test command's
// build/). The stills, their
// differences and the contact sheets go to --out (default: a temporary folder, removed after).
// Cases: start (the page starts, draws a frame and shuts down), stills (the ten stills equal
// the native capture's within the tolerance), conformance (the device suite passes on WebGL2,
// cases the caps rule out skipped by name), pictures (broken pictures give the native lines),
// escape (the show on the real clock ends at Escape, and at no other key), decoding (every
// picture decodes to the native pixels).
import { execFile } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { breakBytes, otherFormatOf } from './breaks.mjs';
import { launchChromium } from './cdp.mjs';
import { runCases } from './common.mjs';
import { readPng, writePng } from './png.mjs';
import { serve } from './server.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));

// The stills and the tolerance they must keep: every channel within 2 levels on 99.5% of the
// pixels, and no more than 0.05% of the pixels with a channel more than 24 away. The two
// software rasterisers (Mesa's llvmpipe natively, SwiftShader in Chromium) decide the coverage
// of a few pixels on polygon edges differently; those are the pixels far apart, a few dozen in
// a picture of 307200.
const stillTimes = [0.5, 5.5, 20, 30, 44.5, 46, 60, 75, 100, 111.9];
const size = { width: 640, height: 480 };
const antialiasing = 2;
const tolerance = { level: 2, share: 0.995, far: 24, farShare: 0.0005 };
// Several pictures broken at once, each its own way; every line about a picture must read as the
// native show's.
const brokenPictures = [
  ['data/loading.jpg', 'missing'],
  ['data/star.jpg', 'half'],
  ['data/scroller.png', 'random'],
  ['data/scroller_falloff.png', 'other'],
  ['data/names.png', 'empty'],
];

function parseArguments(argv) {
  const options = { page: null, native: null, out: null, only: null, conformance: null };
  for (let i = 0; i < argv.length; ++i) {
    const name = argv[i].replace(/^--/, '');
    if (argv[i] === '--help') {
      console.log('usage: node tests/web/run.mjs --page DIR --native BUILD [--conformance DIR] [--out DIR] [--only CASE,...]');
      console.log(`  cases: ${Object.keys(cases).join(', ')}; --conformance: web_conformance.js (default PAGE/work/wasm/tests-web)`);
      process.exit(0);
    }
    if (!(name in options) || i + 1 >= argv.length) {
      console.error(`run.mjs: unknown option or missing value: ${argv[i]}`);
      process.exit(2);
    }
    options[name] = argv[++i];
  }
  options.conformance ??= path.join(options.page ?? '', 'work/wasm/tests-web');
  if (!options.page || !options.native) {
    console.error('run.mjs: --page and --native are needed (see --help)');
    process.exit(2);
  }
  for (const f of ['index.html', 'lumare.js', 'lumare.wasm', 'lumare.data']) {
    if (!existsSync(path.join(options.page, f))) {
      console.error(`run.mjs: ${path.join(options.page, f)} is missing (scripts/web.sh --build makes it)`);
      process.exit(2);
    }
  }
  return options;
}

function pageUrl(server, args, breaks = []) {
  const query = new URLSearchParams();
  for (const a of args) query.append('arg', a);
  for (const [file, kind] of breaks) query.append('break', `${file}:${kind}`);
  return `${server.url}/test/harness.html?${query}`;
}

// Runs the test page to its end; the stills it handed over and its lines.
async function runPage(browser, server, args, breaks, timeoutMs) {
  const page = await browser.openPage(pageUrl(server, args, breaks), { width: 800, height: 600 });
  const stills = [];
  try {
    const until = Date.now() + timeoutMs;
    for (;;) {
      let still;
      while ((still = await page.evaluate('window.lumare ? window.lumare.takeStill() : null'))) {
        stills.push({ ...still, rgba: new Uint8Array(Buffer.from(still.rgba, 'base64')) });
      }
      const ended = await page.evaluate('window.lumare ? window.lumare.ended : null');
      if (ended !== null) {
        const lines = await page.evaluate('window.lumare.lines');
        return { ended, stills, lines, console: page.lines };
      }
      const thrown = page.lines.find((l) => l.type === 'exception');
      if (thrown) throw new Error(`the page threw: ${thrown.text}`);
      if (Date.now() > until) throw new Error(`the page did not end within ${timeoutMs / 1000} s; its last lines:\n` + page.lines.slice(-10).map((l) => l.text).join('\n'));
      await new Promise((r) => setTimeout(r, 200));
    }
  } finally {
    await page.close().catch(() => {});
  }
}

async function nativeCapture(native, showFolder, out, args) {
  const capture = path.join(native, 'tools/capture/lumare-capture');
  try {
    const { stdout, stderr } = await run(capture, ['--show', showFolder, '--out', out, ...args], { maxBuffer: 1 << 26 });
    return { code: 0, stdout, stderr };
  } catch (error) {
    if (error.code === undefined || typeof error.code === 'string') throw error;
    return { code: error.code, stdout: error.stdout, stderr: error.stderr };
  }
}

function compare(a, b) {
  let within = 0, far = 0, worst = 0;
  const diff = new Uint8Array(a.rgba.length);
  const pixels = a.width * a.height;
  for (let p = 0; p < pixels; ++p) {
    let most = 0;
    for (let c = 0; c < 3; ++c) most = Math.max(most, Math.abs(a.rgba[p * 4 + c] - b.rgba[p * 4 + c]));
    if (most <= tolerance.level) ++within;
    if (most > tolerance.far) ++far;
    worst = Math.max(worst, most);
    // The difference, eight times brighter, so that small ones show.
    const shown = Math.min(255, most * 8);
    diff[p * 4] = diff[p * 4 + 1] = diff[p * 4 + 2] = shown;
    diff[p * 4 + 3] = 255;
  }
  return { share: within / pixels, farShare: far / pixels, far, worst, diff: { width: a.width, height: a.height, rgba: diff } };
}

// Rows of (native, web, difference), half size, one row per still.
function contactSheet(rows) {
  const w = size.width / 2, h = size.height / 2, gap = 4;
  const width = 3 * w + 4 * gap, height = rows.length * (h + gap) + gap;
  const rgba = new Uint8Array(width * height * 4).fill(40);
  rows.forEach((pictures, r) => {
    pictures.forEach((picture, c) => {
      for (let y = 0; y < h; ++y) {
        for (let x = 0; x < w; ++x) {
          const to = ((gap + r * (h + gap) + y) * width + gap + c * (w + gap) + x) * 4;
          for (let k = 0; k < 4; ++k) {
            const s = (i, j) => picture.rgba[((2 * y + j) * picture.width + 2 * x + i) * 4 + k];
            rgba[to + k] = (s(0, 0) + s(1, 0) + s(0, 1) + s(1, 1) + 2) >> 2;
          }
        }
      }
    });
  });
  return { width, height, rgba };
}

const cases = {
  async start({ browser, server }) {
    const result = await runPage(browser, server, ['--stills', '0.5', '--size', '160x120', '--aa', '1'], [], 180000);
    if (result.ended !== 0) throw new Error(`the page ended with ${result.ended}:\n${result.lines.join('\n')}`);
    if (result.stills.length !== 1) throw new Error(`the page handed over ${result.stills.length} stills, not 1`);
    const s = result.stills[0];
    if (s.frame !== 30 || s.width !== 160 || s.height !== 120) throw new Error(`the still is frame ${s.frame}, ${s.width}x${s.height}`);
    const errors = result.console.filter((l) => l.type === 'exception');
    if (errors.length) throw new Error(`the page threw: ${errors.map((e) => e.text).join('\n')}`);
    return 'started, drew frame 30 (0.5 s) and shut down with status 0';
  },

  async stills({ browser, server, options, out }) {
    const nativeOut = path.join(out, 'native');
    mkdirSync(nativeOut, { recursive: true });
    const args = ['--stills', stillTimes.join(','), '--size', `${size.width}x${size.height}`, '--aa', String(antialiasing)];
    const native = await nativeCapture(options.native, path.join(options.native, 'show'), nativeOut, [...args, '--from', '0', '--to', '0']);
    if (native.code !== 0) throw new Error(`the native capture failed (${native.code}):\n${native.stderr}`);
    const web = await runPage(browser, server, args, [], 900000);
    if (web.ended !== 0) throw new Error(`the page ended with ${web.ended}:\n${web.lines.join('\n')}`);
    if (web.stills.length !== stillTimes.length) throw new Error(`the page handed over ${web.stills.length} stills, not ${stillTimes.length}`);
    const webOut = path.join(out, 'web');
    mkdirSync(webOut, { recursive: true });
    const rows = [], failures = [], report = [];
    stillTimes.forEach((t, i) => {
      const name = `still-${t.toFixed(3).padStart(7, '0')}.png`;
      const nativePicture = readPng(readFileSync(path.join(nativeOut, name)), name);
      const webPicture = web.stills[i];
      writeFileSync(path.join(webOut, name), writePng(webPicture));
      const c = compare(nativePicture, webPicture);
      writeFileSync(path.join(webOut, name.replace('still', 'diff')), writePng(c.diff));
      rows.push([nativePicture, webPicture, c.diff]);
      report.push(`${t} s: ${(c.share * 100).toFixed(3)}% within ${tolerance.level}, ${c.far} beyond ${tolerance.far}, worst ${c.worst}`);
      if (c.share < tolerance.share || c.farShare > tolerance.farShare) failures.push(report.at(-1));
    });
    writeFileSync(path.join(out, 'sheet-native-web-diff.png'), writePng(contactSheet(rows)));
    writeFileSync(path.join(out, 'stills.txt'), report.join('\n') + '\n');
    if (failures.length) throw new Error(`outside the tolerance:\n${failures.join('\n')}\n(all: ${report.join('; ')})`);
    return report.join('; ');
  },

  // The show on the real clock, as the page plays it: any key but Escape changes nothing, Escape
  // ends it through its own shutdown (the page learns status 0), long before its 112 seconds.
  async escape({ browser, server }) {
    const page = await browser.openPage(pageUrl(server, []));
    try {
      await page.waitFor('window.lumare && window.lumare.started', 180000);
      const began = Date.now();
      await page.pressKey('a', 'KeyA', 65);
      await new Promise((r) => setTimeout(r, 1000));
      if ((await page.evaluate('window.lumare.ended')) !== null) throw new Error('the show ended at a key other than Escape');
      await page.pressKey('Escape', 'Escape', 27);
      const ended = await page.waitFor('window.lumare.ended !== null && String(window.lumare.ended)', 10000);
      if (ended !== '0') throw new Error(`the show ended with ${ended}`);
      const thrown = page.lines.find((l) => l.type === 'exception');
      if (thrown) throw new Error(`the page threw: ${thrown.text}`);
      return `ended by Escape ${((Date.now() - began) / 1000).toFixed(1)} s into the show, status 0`;
    } finally {
      await page.close().catch(() => {});
    }
  },

  async conformance({ browser, server }) {
    const page = await browser.openPage(`${server.url}/test/conformance.html`);
    try {
      await page.waitFor('window.lumare && window.lumare.ended !== null', 300000, 500);
      const ended = await page.evaluate('window.lumare.ended');
      const lines = await page.evaluate('window.lumare.lines');
      const passed = lines.find((l) => l.startsWith('[  PASSED  ]'));
      // Each skipped case once, as the summary lists it.
      const skipped = lines.filter((l) => l.startsWith('[  SKIPPED ]') && l.includes('.') && !l.endsWith('ms)'));
      if (ended !== 0 || !passed) {
        const failures = lines.filter((l) => l.startsWith('[  FAILED  ]') || l.includes('Failure'));
        throw new Error(`the device suite ended with ${ended}:\n${failures.join('\n') || lines.slice(-20).join('\n')}`);
      }
      return `${passed.replace('[  PASSED  ] ', '').replace(/\.$/, '')} passed${skipped.length ? `; skipped for the caps: ${skipped.map((l) => l.replace('[  SKIPPED ] ', '')).join(', ')}` : ''}`;
    } finally {
      await page.close().catch(() => {});
    }
  },

  // Every picture of the show decodes in the page to the very pixels it decodes to natively
  // (the same libpng, libjpeg-turbo and zlib, from the same sources).
  async decoding({ browser, server, options }) {
    const data = path.join(options.native, 'show/data');
    const names = readdirSync(data).filter((n) => /\.(png|jpg)$/.test(n)).sort();
    const native = await run(path.join(options.native, 'tests/web/web_decode_pictures'), names.map((n) => path.join(data, n)));
    const query = new URLSearchParams();
    for (const n of names) query.append('arg', `/data/${n}`);
    const page = await browser.openPage(`${server.url}/test/decode.html?${query}`);
    try {
      await page.waitFor('window.lumare && window.lumare.ended !== null', 120000);
      const got = await page.evaluate('window.lumare.lines');
      const want = native.stdout.trim().split('\n');
      if (want.length !== names.length) throw new Error(`the native decoder said:\n${native.stdout}`);
      const differ = want.filter((line, i) => got[i] !== line);
      if (differ.length || got.length !== want.length)
        throw new Error(`decoded differently:\nnative:\n${want.join('\n')}\npage:\n${got.join('\n')}`);
      return `${names.length} pictures, the same pixels`;
    } finally {
      await page.close().catch(() => {});
    }
  },

  async pictures({ browser, server, options, out }) {
    const folder = path.join(out, 'broken-show');
    rmSync(folder, { recursive: true, force: true });
    cpSync(path.join(options.native, 'show'), folder, { recursive: true, dereference: true });
    // Every replacement is made from the files as they were, before any is broken.
    const broken = brokenPictures.map(([file, kind]) =>
      breakBytes(kind, readFileSync(path.join(folder, file)), readFileSync(path.join(folder, otherFormatOf(file)))));
    brokenPictures.forEach(([file], i) => {
      rmSync(path.join(folder, file));
      if (broken[i] !== null) writeFileSync(path.join(folder, file), broken[i]);
    });
    const args = ['--stills', '0', '--size', '64x48', '--aa', '1'];
    const native = await nativeCapture(options.native, folder, path.join(out, 'broken-native'), [...args, '--from', '0', '--to', '0']);
    if (native.code !== 0) throw new Error(`the native capture of the broken show failed (${native.code}):\n${native.stderr}`);
    const web = await runPage(browser, server, args, brokenPictures, 300000);
    if (web.ended !== 0) throw new Error(`the page ended with ${web.ended}:\n${web.lines.join('\n')}`);
    const about = (lines) => lines.filter((l) => l.startsWith('image: '));
    const want = about(native.stderr.split('\n')), got = about(web.lines);
    // A picture in the other format still decodes (the format is read from the bytes): no line.
    if (want.length < brokenPictures.filter(([, kind]) => kind !== 'other').length) throw new Error(`the native show said too little:\n${native.stderr}`);
    if (JSON.stringify(want) !== JSON.stringify(got))
      throw new Error(`the page's lines differ from the native show's:\nnative:\n${want.join('\n')}\npage:\n${got.join('\n')}`);
    return `${got.length} lines, as natively`;
  },
};

const options = parseArguments(process.argv.slice(2));
const out = options.out ? path.resolve(options.out) : mkdtempSync(path.join(tmpdir(), 'lumare-web-'));
mkdirSync(out, { recursive: true });
const chosen = options.only ? options.only.split(',') : Object.keys(cases);
const server = await serve({ '/': options.page, '/test/': here, '/conformance/': options.conformance });
const browser = await launchChromium();
await runCases('run.mjs', cases, chosen, { browser, server, options, out });
