// How long the browser page takes to seek by replay to the start, the
// middle and the credits of the show (ESC at refresh 9000, as the native
// seek bench has it), with music on the Sound Blaster and with none: from
// the scrubber's change to the live picture of the moment, each seek made
// from power-on (Home first), so that it replays the whole way.
//   node bench/web/seek.mjs --site build-web/site [--engine chromium|firefox] [--runs 3]
// Needs the browser tests' node packages (./build.sh web-test installs them).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {launchBrowser, serveSite, waitForState} from '../../web/tests/harness.mjs';

const o = {
  site: null,
  engine: 'chromium',
  runs: '3'
};
for (let i = 2; i < process.argv.length; i += 2)
  o[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!o.site) throw new Error('usage: seek.mjs --site DIR [--engine chromium|firefox] [--runs N]');
const kTargets = [['start', 100], ['middle', 7000], ['credits', 9222]];
const kDevices = [['Sound Blaster', 3], ['no music', 0]];
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarmelin-web-seek-'));

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const server = await serveSite(o.site);
const browser = await launchBrowser(path.join(work, 'profile'), o.engine);
const base = `http://127.0.0.1:${server.address().port}/`;
try {
  for (const [deviceName, device] of kDevices) {
    const page = await browser.newPage();
    await page.setViewport({width: 960, height: 760});
    await page.goto(`${base}?device=${device}&keys=r9000:esc&at=r50`);
    await waitForState(page, ['waiting'], 60000);
    await page.click('#stage');
    await waitForState(page, ['running'], 10000);
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.tarmelin.paused, {timeout: 10000});
    const seek = async (refresh) => {
      const seeks = await page.evaluate(() => window.tarmelin.seeks);
      await page.evaluate((r) => {
        const scrubber = document.getElementById('scrubber');
        scrubber.value = String(r);
        scrubber.dispatchEvent(new Event('change'));
      }, refresh);
      await page.waitForFunction(
          (n) => window.tarmelin.seeks === n + 1 && window.tarmelin.paused,
          {timeout: 60000, polling: 10}, seeks);
      return page.evaluate(
          () => ({ms: window.tarmelin.lastSeekMs, refresh: window.tarmelin.refreshes}));
    };
    for (const [name, refresh] of kTargets) {
      const times = [];
      let landed = 0;
      for (let r = 0; r < Number(o.runs); ++r) {
        await seek(0);
        const t = await seek(refresh);
        times.push(t.ms);
        landed = t.refresh;
      }
      console.log(
          `${o.engine}, ${deviceName}: seek to the ${name} (refresh ${refresh}, shown ${
              landed}): ` +
          `median ${median(times).toFixed(0)} ms of ${times.map((t) => t.toFixed(0)).join(', ')}`);
    }
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
