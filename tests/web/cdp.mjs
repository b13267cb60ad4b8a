// Headless Chromium driven over the DevTools protocol on a pipe (--remote-debugging-pipe): no
// port, no WebSocket library. One browser per launch, with a fresh profile folder that goes
// with it.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const chromiumFlags = [
  '--headless',
  // WebGL2 through SwiftShader, the same software renderer on every machine.
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--no-default-browser-check',
  '--mute-audio',
];

export async function launchChromium({ binary = 'chromium', extraFlags = [] } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'lumare-chromium-'));
  const flags = [...chromiumFlags, ...extraFlags, `--user-data-dir=${profile}`, '--remote-debugging-pipe'];
  // Chromium refuses to run as root with its sandbox on.
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const child = spawn(binary, [...flags, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr = (stderr + d).slice(-8000); });
  const toBrowser = child.stdio[3];
  const fromBrowser = child.stdio[4];
  let buffer = Buffer.alloc(0);
  let nextId = 0;
  const pending = new Map();
  const listeners = new Set();
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  fromBrowser.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    let end;
    while ((end = buffer.indexOf(0)) >= 0) {
      const message = JSON.parse(buffer.subarray(0, end).toString('utf8'));
      buffer = buffer.subarray(end + 1);
      if (message.id !== undefined && pending.has(message.id)) {
        const { resolve, reject, method } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of listeners) listener(message);
      }
    }
  });
  exited.then(() => {
    for (const { reject, method } of pending.values()) reject(new Error(`${method}: the browser ended\n${stderr}`));
    pending.clear();
  });
  const send = (method, params = {}, sessionId) =>
    new Promise((resolve, reject) => {
      const message = { id: ++nextId, method, params };
      if (sessionId) message.sessionId = sessionId;
      pending.set(message.id, { resolve, reject, method });
      toBrowser.write(JSON.stringify(message) + '\0');
    });

  const browser = {
    send,
    onEvent(listener) { listeners.add(listener); return () => listeners.delete(listener); },
    get stderr() { return stderr; },
    // A page of its own, with its console and exceptions collected as lines.
    async openPage(url, { width = 800, height = 600 } = {}) {
      const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
      const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
      const lines = [];
      browser.onEvent((m) => {
        if (m.sessionId !== sessionId) return;
        if (m.method === 'Runtime.consoleAPICalled') {
          lines.push({ type: m.params.type, text: m.params.args.map((a) => a.value ?? a.description ?? '').join(' ') });
        } else if (m.method === 'Runtime.exceptionThrown') {
          const d = m.params.exceptionDetails;
          lines.push({ type: 'exception', text: d.exception?.description ?? d.text });
        }
      });
      await send('Runtime.enable', {}, sessionId);
      await send('Page.enable', {}, sessionId);
      await send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false }, sessionId);
      await send('Page.navigate', { url }, sessionId);
      const evaluate = async (expression) => {
        const r = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }, sessionId);
        if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
        return r.result.value;
      };
      return {
        lines,
        evaluate,
        // Polls until the expression is truthy; its value, or an error naming it after the timeout.
        async waitFor(expression, timeoutMs, pollMs = 100) {
          const until = Date.now() + timeoutMs;
          for (;;) {
            const value = await evaluate(expression);
            if (value) return value;
            if (Date.now() > until) throw new Error(`no ${expression} within ${timeoutMs / 1000} s`);
            await new Promise((r) => setTimeout(r, pollMs));
          }
        },
        // A key pressed and released, as the page gets it from the keyboard.
        async pressKey(key, code, keyCode) {
          for (const type of ['rawKeyDown', 'keyUp'])
            await send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode }, sessionId);
        },
        async screenshot() {
          const { data } = await send('Page.captureScreenshot', { format: 'png' }, sessionId);
          return Buffer.from(data, 'base64');
        },
        close: () => send('Target.closeTarget', { targetId }),
      };
    },
    async close() {
      try {
        await Promise.race([send('Browser.close'), new Promise((r) => setTimeout(r, 5000))]);
      } catch {
        // already gone
      }
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
      rmSync(profile, { recursive: true, force: true });
    },
  };
  return browser;
}
