// The browser's sound layer in headless Chromium, against the native rendering of the same module.
//
// usage: node sound-test.mjs PROBE_DIR LISTENMUSIC MODULE
//   PROBE_DIR    the built sound-probe.html and its files
//   LISTENMUSIC  the native build's listenmusic, which renders MODULE as the show plays it
//
// 1. The show's module plays on the real clock for 70 s: what the page hands to Web Audio over
//    0-10 s and 60-70 s equals the native rendering (after alignment and the show's volume, the
//    difference at least 40 dB below the music), and the position heard follows the clock started
//    when the play call returned to within 100 ms at 10, 30, 50 and 70 s.
// 2. A module cut short: one line naming it on standard error, nothing handed to Web Audio, the
//    page's frames go on.
// Chromium is Debian's (on PATH as chromium), driven through the DevTools protocol over a pipe.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { serveFolder } from '../../../web/serve.mjs';

const [probeDir, listenmusic, modulePath] = process.argv.slice(2);
if (!modulePath) {
  console.error('usage: node sound-test.mjs PROBE_DIR LISTENMUSIC MODULE');
  process.exit(2);
}
const scratch = mkdtempSync(join(process.env.TMPDIR || tmpdir(), 'lumare-sound-test-'));
let failures = 0;
let passes = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (ok) passes++;
  else failures++;
};

// The page's folder served on a free local port, as scripts/web.sh serves the show.
const server = await serveFolder(probeDir);
const origin = `http://127.0.0.1:${server.address().port}`;

// Chromium with the protocol on file descriptors 3 (to it) and 4 (from it), NUL-separated JSON.
const browser = spawn(
  'chromium',
  [
    '--headless',
    ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
    '--remote-debugging-pipe',
    `--user-data-dir=${join(scratch, 'profile')}`,
    '--autoplay-policy=no-user-gesture-required',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    'about:blank',
  ],
  { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] },
);
let browserLog = '';
browser.stderr.on('data', (d) => (browserLog += d));
let nextId = 1;
const pending = new Map();
const listeners = [];
let inbox = '';
browser.stdio[4].on('data', (chunk) => {
  inbox += chunk.toString('utf8');
  let end;
  while ((end = inbox.indexOf('\0')) >= 0) {
    const message = JSON.parse(inbox.slice(0, end));
    inbox = inbox.slice(end + 1);
    if (message.id && pending.has(message.id)) {
      const { resolve, reject } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error)));
      else resolve(message.result);
    } else {
      for (const listen of listeners) listen(message);
    }
  }
});
const send = (method, params = {}, sessionId) =>
  new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    browser.stdio[3].write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
  });

async function openPage(url) {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const page = {
    sessionId,
    problems: [],
    evaluate: async (expression) => {
      const { result, exceptionDetails } = await send(
        'Runtime.evaluate',
        { expression, returnByValue: true, awaitPromise: true },
        sessionId,
      );
      if (exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(exceptionDetails)}`);
      return result.value;
    },
    close: () => send('Target.closeTarget', { targetId }),
  };
  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    if (m.method === 'Runtime.exceptionThrown') page.problems.push(JSON.stringify(m.params.exceptionDetails));
    if (m.method === 'Runtime.consoleAPICalled' && m.params.type === 'error')
      page.problems.push(m.params.args.map((a) => a.value).join(' '));
  });
  await send('Runtime.enable', {}, sessionId);
  await send('Page.enable', {}, sessionId);
  await send('Page.navigate', { url }, sessionId);
  return page;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitFor(page, expression, seconds, what) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const value = await page.evaluate(expression).catch(() => null);
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out after ${seconds} s waiting for ${what}`);
    await sleep(50);
  }
}

// The native rendering: listenmusic's 16-bit WAV at 44.1 kHz, full volume.
function nativeRendering() {
  const wav = join(scratch, 'native.wav');
  const ran = spawnSync(listenmusic, ['--wav', wav, modulePath], { encoding: 'utf8' });
  if (ran.status !== 0) throw new Error(`${listenmusic} failed: ${ran.stderr}`);
  const bytes = readFileSync(wav);
  let at = 12;
  while (bytes.toString('latin1', at, at + 4) !== 'data') at += 8 + bytes.readUInt32LE(at + 4);
  const samples = new Int16Array(bytes.buffer, bytes.byteOffset + at + 8, bytes.readUInt32LE(at + 4) / 2);
  return Float32Array.from(samples, (s) => s / 32768);
}

// The page's blocks within [from, to) seconds, as interleaved stereo from the song's first frame.
async function tapped(page, from, to) {
  const base64 = await page.evaluate(`(() => {
    const rate = lumareProbe.start.rate, a = Math.round(${from} * rate), b = Math.round(${to} * rate);
    const out = new Float32Array((b - a) * 2).fill(NaN);
    for (const block of lumareProbe.blocks)
      for (let i = 0; i < block.left.length; i++) {
        const f = block.from + i;
        if (f >= a && f < b) { out[2 * (f - a)] = block.left[i]; out[2 * (f - a) + 1] = block.right[i]; }
      }
    let s = ''; const u = new Uint8Array(out.buffer);
    for (let i = 0; i < u.length; i += 0x8000) s += String.fromCharCode.apply(null, u.subarray(i, i + 0x8000));
    return btoa(s);
  })()`);
  const raw = Buffer.from(base64, 'base64');
  return new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
}

// How far below the music the difference lies (dB), at the lag (frames) that aligns them best.
function compare(web, native, firstFrame, gain) {
  let best = null;
  for (let lag = -64; lag <= 64; lag++) {
    let music = 0;
    let diff = 0;
    for (let i = 0; i < web.length; i++) {
      const j = 2 * (firstFrame + lag) + i;
      const n = j >= 0 && j < native.length ? native[j] * gain : 0;
      const w = Number.isNaN(web[i]) ? 0 : web[i];
      music += w * w;
      diff += (w - n) * (w - n);
    }
    const db = 10 * Math.log10(diff / music);
    if (!best || db < best.db) best = { lag, db, music };
  }
  return best;
}

try {
  const native = nativeRendering();
  const volume = 250 / 256;

  const show = await openPage(`${origin}/sound-probe.html?tap=0:10,60:70`);
  await waitFor(show, 'lumareProbe.start', 30, 'the probe to start');
  const start = await show.evaluate('lumareProbe.start');
  check(start.init && start.loaded && start.played && start.rate === 44100,
    `the sound layer opens at 44100 Hz, loads and plays the show's module (${JSON.stringify(start)})`);
  for (const at of [10, 30, 50, 70]) {
    const seen = await waitFor(show, `lumareProbe.last && lumareProbe.last.clock >= ${at * 1000} && lumareProbe.last`,
      at + 30, `${at} s of music`);
    const off = seen.music - seen.clock;
    check(Math.abs(off) <= 100, `at ${(seen.clock / 1000).toFixed(2)} s the music is heard at ${(seen.music / 1000).toFixed(3)} s (${off.toFixed(0)} ms)`);
  }
  for (const [from, to] of [[0, 10], [60, 70]]) {
    const web = await tapped(show, from, to);
    const missing = web.reduce((n, v) => n + (Number.isNaN(v) ? 1 : 0), 0);
    const best = compare(web, native, Math.round(from * 44100), volume);
    check(missing === 0 && best.lag === 0 && best.db <= -40,
      `${from}-${to} s: ${missing / 2} frames missing; aligned at ${best.lag} frames the difference is ${best.db.toFixed(1)} dB against the music`);
  }
  check(show.problems.length === 0, `no error on the page's console (${show.problems.join(' | ')})`);
  await show.close();

  const cut = await openPage(`${origin}/sound-probe.html?module=data/cut.XM`);
  await waitFor(cut, 'lumareProbe.start && lumareProbe.frames > 30', 30, 'the probe to run');
  const broken = await cut.evaluate('({ start: lumareProbe.start, errors: lumareProbe.errors, blocks: lumareProbe.blocks.length })');
  check(!broken.start.loaded && broken.blocks === 0 && broken.errors.length === 1 &&
    broken.errors[0].startsWith('music: data/cut.XM: ') && broken.errors[0].endsWith('; the show runs silently'),
    `a module cut short is one line and silence (${JSON.stringify(broken.errors)})`);
  await cut.close();
} catch (e) {
  check(false, e.message);
  if (browserLog) console.log(browserLog.slice(-2000));
} finally {
  browser.kill();
  await new Promise((r) => (browser.exitCode !== null ? r() : browser.once("exit", r)));
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
