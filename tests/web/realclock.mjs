// The page itself (index.html) in headless Chromium on the real clock, with its music.
//
//   node tests/web/realclock.mjs --page build-web --native build [--out DIR] [--only NAME,...]
//
// --page is the folder scripts/web.sh --build makes; --native a native build with
// tools/mkmusic/listenmusic and show/data/ZEP-MOON.XM (the test command's build/). --out keeps
// the screenshots and the measurements (report.json); by default they go with a temporary folder.
// Cases:
//   show          the whole show to its end: frames drawn, the show clock at the close between 112
//                 and 113 s, the close reached and the end line shown, no error on the console; the
//                 music heard within 100 ms of the show clock at 10, 50 and 100 s; what the page
//                 hands to Web Audio over 0-10 s and 60-70 s equal to the native rendering (after
//                 alignment and the show's volume, the difference at least 40 dB below the music),
//                 also after the page was held up for 2.5 s at 30 s; then "Play again" starts it
//                 once more
//   brokenmusic   a module cut short: the show runs to its frames silently, with one line naming it
//   missingscene  no night scene: the page says so in one sentence, and the show never starts
//   nowebgl       a browser without WebGL2: the page says so in one sentence
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { launchChromium } from './cdp.mjs';
import { runCases } from './common.mjs';
import { readPng } from './png.mjs';
import { serve } from './server.mjs';

const run = promisify(execFile);
const showVolume = 250 / 256; // the show's master volume, on the sound layer's 0 to 256 scale
const musicWindows = [[0, 10], [60, 70]];
const followTimes = [10, 50, 100];

function parseArguments(argv) {
  const options = { page: null, native: null, out: null, only: null };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--help') {
      console.log('usage: node tests/web/realclock.mjs --page DIR --native BUILD [--out DIR] [--only show,brokenmusic,missingscene,nowebgl]');
      process.exit(0);
    }
    const name = argv[i].replace(/^--/, '');
    if (!(name in options) || i + 1 >= argv.length) {
      console.error(`realclock.mjs: unknown option or missing value: ${argv[i]}`);
      process.exit(2);
    }
    options[name] = argv[++i];
  }
  if (!options.page || !options.native) {
    console.error('realclock.mjs: --page and --native are needed (see --help)');
    process.exit(2);
  }
  return options;
}

// Set in the page before the show starts: every block handed to Web Audio within the windows is
// kept.
const tapScript = `
  (() => {
    const windows = ${JSON.stringify(musicWindows)};
    const tap = (window.lumareTapped = { first: null, rate: 0, blocks: [] });
    // Placed by the time it is to be heard: the song keeps to its clock, also after it fell behind.
    window.lumareAudioTap = (when, left, right, rate) => {
      if (tap.first === null) tap.first = when;
      tap.rate = rate;
      const from = Math.round((when - tap.first) * rate);
      if (windows.some(([a, b]) => from < b * rate && from + left.length > a * rate))
        tap.blocks.push({ from, left, right });
    };
  })();`;

// The tapped frames of [from, to) seconds from the song's first frame, interleaved; NaN where
// nothing was handed over.
async function tapped(page, from, to) {
  const base64 = await page.evaluate(`(() => {
    const tap = window.lumareTapped, a = Math.round(${from} * tap.rate), b = Math.round(${to} * tap.rate);
    const out = new Float32Array((b - a) * 2).fill(NaN);
    for (const block of tap.blocks)
      for (let i = 0; i < block.left.length; i++) {
        const f = block.from + i;
        if (f >= a && f < b) { out[2 * (f - a)] = block.left[i]; out[2 * (f - a) + 1] = block.right[i]; }
      }
    let s = '';
    const u = new Uint8Array(out.buffer);
    for (let i = 0; i < u.length; i += 0x8000) s += String.fromCharCode.apply(null, u.subarray(i, i + 0x8000));
    return btoa(s);
  })()`);
  const raw = Buffer.from(base64, 'base64');
  return new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
}

// The native rendering: listenmusic's 16-bit WAV at 44.1 kHz, full volume.
async function nativeRendering(native, out) {
  const wav = path.join(out, 'native.wav');
  await run(path.join(native, 'tools/mkmusic/listenmusic'), ['--wav', wav, path.join(native, 'show/data/ZEP-MOON.XM')]);
  const bytes = readFileSync(wav);
  rmSync(wav);
  let at = 12;
  while (bytes.toString('latin1', at, at + 4) !== 'data') at += 8 + bytes.readUInt32LE(at + 4);
  const samples = new Int16Array(bytes.buffer.slice(bytes.byteOffset + at + 8, bytes.byteOffset + at + 8 + bytes.readUInt32LE(at + 4)));
  return Float32Array.from(samples, (s) => s / 32768);
}

// How far below the music the difference lies (dB), at the lag (frames, within 64) that aligns
// the page's frames with the native ones best.
function compare(web, native, firstFrame) {
  let best = null;
  for (let lag = -64; lag <= 64; lag++) {
    let music = 0, diff = 0;
    for (let i = 0; i < web.length; i++) {
      const j = 2 * (firstFrame + lag) + i;
      const n = j >= 0 && j < native.length ? native[j] * showVolume : 0;
      const w = Number.isNaN(web[i]) ? 0 : web[i];
      music += w * w;
      diff += (w - n) * (w - n);
    }
    const db = 10 * Math.log10(diff / music);
    if (!best || db < best.db) best = { lag, db };
  }
  return best;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] : NaN;
}

const errorsOf = (page) => page.lines.filter((l) => l.type === 'error' || l.type === 'exception').map((l) => l.text);
const warningsOf = (page) => page.lines.filter((l) => l.type === 'warning').map((l) => l.text);

// Opens the page, waits until its program is loaded, lets `prepare` change the page's files, and
// starts the show as the Start button does.
async function openAndStart(browser, server, prepare = '') {
  const page = await browser.openPage(`${server.url}/index.html`, { width: 800, height: 600 });
  await page.waitFor(`typeof state !== 'undefined' && state !== 'loading' && state`, 60000);
  if (prepare) await page.evaluate(prepare);
  await page.evaluate('start(), state');
  return page;
}

const cases = {
  async show({ browser, server, options, out }) {
    const native = await nativeRendering(options.native, out);
    const page = await openAndStart(browser, server, `${tapScript}; window.lumareKeepPicture = true;`);
    const failures = [];
    const shots = {};
    try {
      const picture = await page.waitFor('Module.lumareShow.pictureAt !== null && Module.lumareShow.pictureImage', 60000, 10);
      shots.loading = Buffer.from(picture.slice(picture.indexOf(',') + 1), 'base64');
      // The loading picture is on the canvas before start-up builds the scenes and the clouds.
      const loading = readPng(shots.loading);
      let lit = 0;
      for (let i = 0; i < loading.rgba.length; i += 4) if (loading.rgba[i] + loading.rgba[i + 1] + loading.rgba[i + 2] > 60) lit++;
      const pictureFirst = await page.evaluate('Module.lumareShow.startedAt === null || Module.lumareShow.pictureAt < Module.lumareShow.startedAt');
      if (!pictureFirst || lit < loading.width * loading.height / 4)
        failures.push(`the loading picture was not on the canvas first (${lit} of ${loading.width * loading.height} pixels lit)`);
      await page.waitFor('Module.lumareShow.firstFrameAt !== null', 120000);
      const follow = [];
      for (const at of [...followTimes, 30, 75].sort((a, b) => a - b)) {
        const seen = await page.waitFor(`Module.lumareShow.clock >= ${at * 1000} && { clock: Module.lumareShow.clock, music: Module.lumareShow.music }`, (at + 60) * 1000, 20);
        if (followTimes.includes(at)) follow.push({ at, ...seen, off: seen.music - seen.clock });
        if (at === 30 || at === 75) shots[`${at}s`] = await page.screenshot();
        // Held up for longer than the sound layer's lead: what was late is lost, and the music
        // must go on with the show's clock, as the following checks see.
        if (at === 30) await page.evaluate('(() => { const t = performance.now(); while (performance.now() - t < 2500) {} })()');
      }
      const ended = await page.waitFor('Module.lumareShow.endCode !== null && state !== "running" && Module.lumareShow', 60000);
      shots.end = await page.screenshot();
      const line = await page.evaluate('line.textContent');
      const report = {
        frames: ended.frames,
        clockAtClose: ended.clock,
        endCode: ended.endCode,
        endLine: line,
        firstShowFrameMs: ended.firstFrameAt - ended.openedAt,
        startUpMs: ended.startedAt - ended.openedAt,
        frameMedianMs: percentile(ended.frameMs, 0.5),
        frameP99Ms: percentile(ended.frameMs, 0.99),
        frameMaxMs: Math.max(...ended.frameMs),
        follow,
        music: [],
      };
      if (!(ended.frames >= 112)) failures.push(`only ${ended.frames} frames in the whole show`);
      if (!(ended.clock >= 112000 && ended.clock <= 113000)) failures.push(`the show clock at the close read ${ended.clock} ms`);
      if (ended.endCode !== 0) failures.push(`the show ended with status ${ended.endCode}`);
      if (!/Play again/.test(await page.evaluate('button.hidden ? "" : button.textContent'))) failures.push('no "Play again" at the end');
      for (const f of follow) if (Math.abs(f.off) > 100) failures.push(`at ${f.at} s the music was heard ${f.off} ms from the show clock`);
      for (const [from, to] of musicWindows) {
        const web = await tapped(page, from, to);
        const missing = web.reduce((n, v) => n + (Number.isNaN(v) ? 1 : 0), 0) / 2;
        const best = compare(web, native, Math.round(from * 44100));
        report.music.push({ from, to, missingFrames: missing, lag: best.lag, differenceDb: Number(best.db.toFixed(1)) });
        if (missing > 0 || best.db > -40)
          failures.push(`${from}-${to} s of music: ${missing} frames missing, the difference ${best.db.toFixed(1)} dB against the music at a lag of ${best.lag}`);
      }
      const errors = errorsOf(page);
      if (errors.length) failures.push(`errors on the console: ${errors.join(' | ')}`);
      report.warnings = warningsOf(page);
      // Play again: the page comes back and, sound being allowed here, starts the show at once.
      await page.evaluate('button.click()');
      await new Promise((r) => setTimeout(r, 500));
      const again = await page.waitFor('typeof Module !== "undefined" && Module.lumareShow && Module.lumareShow.frames > 10 && state', 60000)
        .catch((error) => `not started (${error.message})`);
      if (again !== 'running') failures.push(`"Play again" gave: ${again}`);
      writeFileSync(path.join(out, 'report.json'), JSON.stringify(report, null, 2) + '\n');
      for (const [name, png] of Object.entries(shots)) writeFileSync(path.join(out, `page-${name}.png`), png);
      if (failures.length) throw new Error(failures.join('; '));
      return `${report.frames} frames, closed at ${report.clockAtClose} ms; music off the clock by ${follow.map((f) => f.off).join(', ')} ms; ` +
        `music ${report.music.map((m) => `${m.from}-${m.to} s ${m.differenceDb} dB`).join(', ')}; first show frame ${(report.firstShowFrameMs / 1000).toFixed(2)} s ` +
        `after opening; frames median ${report.frameMedianMs.toFixed(1)} ms, p99 ${report.frameP99Ms.toFixed(1)} ms`;
    } finally {
      await page.close().catch(() => {});
    }
  },

  async brokenmusic({ browser, server }) {
    const page = await openAndStart(browser, server, `(() => {
      const bytes = FS.readFile('/show/data/ZEP-MOON.XM');
      FS.writeFile('/show/data/ZEP-MOON.XM', bytes.subarray(0, bytes.length >> 1));
    })()`);
    try {
      await page.waitFor('Module.lumareShow.frames >= 30', 120000);
      const shown = await page.evaluate('({ frames: Module.lumareShow.frames, music: Module.lumareShow.music, state })');
      await page.evaluate(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', keyCode: 27, bubbles: true }))`);
      const ended = await page.waitFor('Module.lumareShow.endCode !== null && Module.lumareShow', 30000);
      const about = warningsOf(page).filter((l) => l.includes('ZEP-MOON.XM'));
      const errors = errorsOf(page);
      if (about.length !== 1 || !about[0].startsWith('music: data/ZEP-MOON.XM: ') || !about[0].endsWith('the show runs silently'))
        throw new Error(`the lines about the module: ${JSON.stringify(about)}`);
      if (shown.music !== 0 || shown.state !== 'running') throw new Error(`the show was not silent and running: ${JSON.stringify(shown)}`);
      if (ended.endCode !== 0 || errors.length) throw new Error(`ended with ${ended.endCode}; errors: ${errors.join(' | ')}`);
      return `silent show (${shown.frames} frames, Escape ended it), one line: ${about[0]}`;
    } finally {
      await page.close().catch(() => {});
    }
  },

  // A browser without WebGL2 (its 3D interfaces turned off): one sentence, and no program loaded.
  async nowebgl({ server }) {
    const bare = await launchChromium({ extraFlags: ['--disable-3d-apis'] });
    try {
      const page = await bare.openPage(`${server.url}/index.html`, { width: 800, height: 600 });
      await page.waitFor('typeof state !== "undefined" && state === "failed"', 30000);
      const said = await page.evaluate('({ line: line.textContent, error: line.className, loaded: typeof Module.callMain })');
      if (said.error !== 'error' || !/WebGL2/.test(said.line) || said.loaded !== 'undefined')
        throw new Error(`the page said: ${JSON.stringify(said)}`);
      return `the page says: ${said.line}`;
    } finally {
      await bare.close();
    }
  },

  async missingscene({ browser, server }) {
    const page = await openAndStart(browser, server, `FS.unlink('/show/data/orvennia.3ds')`);
    try {
      await page.waitFor('state === "failed"', 120000);
      const said = await page.evaluate('({ line: line.textContent, error: line.className, shown: !panel.hidden, frames: Module.lumareShow.frames })');
      if (!said.shown || said.error !== 'error' || !said.line.includes('data/orvennia.3ds') || said.frames !== 0 || /\n/.test(said.line))
        throw new Error(`the page said: ${JSON.stringify(said)}`);
      return `the page says: ${said.line}`;
    } finally {
      await page.close().catch(() => {});
    }
  },
};

const options = parseArguments(process.argv.slice(2));
const out = options.out ? path.resolve(options.out) : mkdtempSync(path.join(tmpdir(), 'lumare-realclock-'));
mkdirSync(out, { recursive: true });
const chosen = options.only ? options.only.split(',') : Object.keys(cases);
const server = await serve({ '/': options.page });
// Sound starts without a gesture here, as it would after the Start button's click.
const browser = await launchChromium({ extraFlags: ['--autoplay-policy=no-user-gesture-required'] });
await runCases('realclock.mjs', cases, chosen, { browser, server, options, out });
