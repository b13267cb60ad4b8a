// What both harnesses do with their cases: run the chosen ones in turn, each line saying ok or
// FAIL with its time, then close the browser and the server and end the process with a status
// that says whether every case passed.
import { rmSync } from 'node:fs';

// `tool` names the harness in its messages; `context` ({ browser, server, options, out }) is what
// each case is given. The output folder goes too unless --out named it.
export async function runCases(tool, cases, chosen, context) {
  const { browser, server, options, out } = context;
  let passed = 0, failed = 0;
  try {
    for (const name of chosen) {
      if (!cases[name]) {
        console.error(`${tool}: no case called ${name} (${Object.keys(cases).join(', ')})`);
        ++failed;
        continue;
      }
      const began = Date.now();
      try {
        const said = await cases[name](context);
        ++passed;
        console.log(`web: ok   ${name} (${((Date.now() - began) / 1000).toFixed(1)} s): ${said}`);
      } catch (error) {
        ++failed;
        console.log(`web: FAIL ${name} (${((Date.now() - began) / 1000).toFixed(1)} s): ${error.message}`);
      }
    }
  } finally {
    await browser.close();
    await server.close();
    if (!options.out) rmSync(out, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}
