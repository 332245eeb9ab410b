// What the page's ring of recent pictures costs and gives: the page's
// memory (the ring's bytes, the heap in use and the wasm memory, as the page
// tells them at a pause) after playing a box scene for a few seconds, and
// how long a step back by one refresh (`,`) takes from the key to the
// picture, several times in a row (within the ring where the page keeps
// one, by replay where it does not), and the memory again after a Page
// Down. With no music (device 0) the box
// scenes draw a new picture at almost every refresh: the ring's most.
//   node bench/web/ring.mjs --site build-web/site [--engine chromium|firefox] [--device 0]
//        [--at r2000] [--play-ms 5000] [--steps 10]
// Needs the browser tests' node packages (./build.sh web-test installs them).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {launchBrowser, serveSite, waitForState} from '../../web/tests/harness.mjs';

const o = {
  site: null,
  engine: 'chromium',
  device: '0',
  at: 'r2000',
  'play-ms': '5000',
  steps: '10'
};
for (let i = 2; i < process.argv.length; i += 2)
  o[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!o.site)
  throw new Error(
      'usage: ring.mjs --site DIR [--engine E] [--device N] [--at MOMENT] [--play-ms N] [--steps N]');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarmelin-web-ring-'));

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const server = await serveSite(o.site);
const browser = await launchBrowser(path.join(work, 'profile'), o.engine);
const base = `http://127.0.0.1:${server.address().port}/`;
try {
  const page = await browser.newPage();
  await page.setViewport({width: 960, height: 760});
  await page.goto(`${base}?device=${o.device}&at=${o.at}`);
  await waitForState(page, ['waiting'], 60000);
  await page.click('#stage');
  await waitForState(page, ['running'], 10000);
  await new Promise((r) => setTimeout(r, Number(o['play-ms'])));
  await page.keyboard.press(' ');
  await page.waitForFunction(() => window.tarmelin.paused, {timeout: 10000});
  const played =
      await page.evaluate(() => ({...window.tarmelin.memory, refresh: window.tarmelin.refreshes}));
  // Each step timed in the page: from the key to the refresh shown changing.
  const times = [];
  for (let i = 0; i < Number(o.steps); ++i) {
    times.push(await page.evaluate(async () => {
      const before = window.tarmelin.refreshes;
      const t = performance.now();
      window.dispatchEvent(new KeyboardEvent('keydown', {key: ',', code: 'Comma'}));
      while (window.tarmelin.refreshes === before || !window.tarmelin.paused) {
        await new Promise((r) => setTimeout(r, 0));
      }
      return performance.now() - t;
    }));
  }
  const seeks = await page.evaluate(() => window.tarmelin.seeks);
  // A Page Down runs the program ahead on a machine of its own (for the
  // chapters) and replays to the next chapter: the wasm memory grows, if it
  // must, to the peak of both beside the ring.
  await page.keyboard.press('PageDown');
  await page.waitForFunction(
      (n) => window.tarmelin.seeks > n && window.tarmelin.paused, {timeout: 60000}, seeks);
  const after = await page.evaluate(() => window.tarmelin.memory);
  const mb = (b) => (b / 1048576).toFixed(1);
  console.log(
      `${o.engine}: after ${o['play-ms']} ms of the box (paused at refresh ${played.refresh}): ` +
      `the ring ${mb(played.ring)} MB of ${mb(played.inUse)} MB of heap in use, ` +
      `${mb(played.total)} MB of wasm memory`);
  console.log(
      `${o.engine}: a step back: median ${median(times).toFixed(1)} ms of ` +
      `${times.map((t) => t.toFixed(1)).join(', ')} (${seeks} seeks)`);
  console.log(
      `${o.engine}: after a Page Down: the ring ${mb(after.ring)} MB of ${mb(after.inUse)} MB ` +
      `of heap in use, ${mb(after.total)} MB of wasm memory`);
} finally {
  await browser.close();
  server.close();
}
