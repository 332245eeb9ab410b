// How fast the browser page runs the show under ?fast=N, in flips a second,
// against the native headless run of the same flips on the same machine.
//   node bench/web/flips_per_second.mjs --site build-web/site --native build/tarmelin
//        [--flips 2400] [--fast 1000] [--runs 3]
// Needs the browser tests' node packages (./build.sh web-test installs them).
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {launchBrowser, serveSite, waitForState} from '../../web/tests/harness.mjs';

const o = {
  site: null,
  native: null,
  flips: '2400',
  fast: '1000',
  runs: '3'
};
for (let i = 2; i < process.argv.length; i += 2)
  o[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!o.site || !o.native)
  throw new Error('usage: flips_per_second.mjs --site DIR --native TARMELIN');
const flips = Number(o.flips);
const kRefreshHz = 25175000 / (800 * 449);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarmelin-web-bench-'));
fs.writeFileSync(path.join(work, 'intro.cfg'), Buffer.from([3]));

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// Native: the whole process, start-up included.
const nativeSeconds = [];
for (let r = 0; r < Number(o.runs); ++r) {
  const t = process.hrtime.bigint();
  execFileSync(
      path.resolve(o.native), ['--headless', '--stop-after-flips', String(flips)],
      {cwd: work, stdio: 'ignore'});
  nativeSeconds.push(Number(process.hrtime.bigint() - t) / 1e9);
}

// The page: from its first refresh to the frozen flip (loading not counted).
const server = await serveSite(o.site);
const browser = await launchBrowser(path.join(work, 'profile'));
const webSeconds = [];
let refreshes = 0;
try {
  for (let r = 0; r < Number(o.runs); ++r) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
      window.addEventListener('DOMContentLoaded', () => {
        const poll = () => {
          if (window.tarmelin && window.tarmelin.refreshes > 0 && !window.benchStart) {
            window.benchStart = performance.now();
          }
          if (window.tarmelin && window.tarmelin.state === 'frozen') {
            window.benchEnd = window.benchEnd || performance.now();
            return;
          }
          requestAnimationFrame(poll);
        };
        poll();
      });
    });
    await page.goto(
        `http://127.0.0.1:${server.address().port}/?device=3&fast=${o.fast}&freeze=${flips}`);
    await waitForState(page, ['frozen', 'failed'], 600000);
    const t = await page.evaluate(() => ({
                                    start: window.benchStart,
                                    end: window.benchEnd || performance.now(),
                                    refreshes: window.tarmelin.refreshes
                                  }));
    webSeconds.push((t.end - t.start) / 1000);
    refreshes = t.refreshes;
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}

const realSeconds = refreshes / kRefreshHz;
const native = median(nativeSeconds);
const web = median(webSeconds);
console.log(`${flips} flips, ${refreshes} refreshes: ${realSeconds.toFixed(1)} s of the show`);
console.log(
    `native headless: ${native.toFixed(2)} s, ${(flips / native).toFixed(0)} flips/s, ` +
    `${(realSeconds / native).toFixed(0)}x real time`);
console.log(
    `web ?fast=${o.fast}: ${web.toFixed(2)} s, ${(flips / web).toFixed(0)} flips/s, ` +
    `${(realSeconds / web).toFixed(1)}x real time (${(web / native).toFixed(1)}x native's time)`);
