// What the machine panels cost the page, in headless Chromium: a paced run
// with sound, the pictures and the browser's animation frames a second with
// the panels closed and then open, while the 3D scenes play, and the time the
// panels take to draw a view.
//   node bench/web/panels_frame_rate.mjs --site build-web/site [--seconds 8] [--runs 3]
// Needs the browser tests' node packages (./build.sh web-test installs them).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {launchBrowser, serveSite, waitForState} from '../../web/tests/harness.mjs';

const o = {
  site: null,
  seconds: '8',
  runs: '3'
};
for (let i = 2; i < process.argv.length; i += 2)
  o[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!o.site) throw new Error('usage: panels_frame_rate.mjs --site DIR');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarmelin-panels-bench-'));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const server = await serveSite(o.site);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchBrowser(path.join(work, 'profile'));

async function newPage(open) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument((keep) => {
    try {
      if (keep) localStorage.setItem('tarmelin.panels', '1');
    } catch (e) {
    }
    // The browser's animation frames, counted from the start.
    window.benchFrames = 0;
    const tick = () => {
      ++window.benchFrames;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    // The milliseconds each view takes to draw, timed around panels.js's
    // show() as the page takes it.
    window.benchDrawMs = [];
    let panels;
    Object.defineProperty(window, 'tarmelinPanels', {
      configurable: true,
      get: () => panels,
      set: (p) => {
        const show = p.show;
        p.show = (data) => {
          const t = performance.now();
          show(data);
          window.benchDrawMs.push(performance.now() - t);
        };
        panels = p;
      },
    });
  }, open);
  await page.setViewport({width: 1600, height: 1000});
  return {context, page};
}

// Paced: pictures and frames a second over `seconds`, closed then open.
async function paced() {
  const {context, page} = await newPage(false);
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.goto(`${base}?device=3`);
  await waitForState(page, ['waiting'], 30000);
  await page.click('#stage');
  await page.waitForFunction(() => window.tarmelin.flips > 400, {timeout: 60000});
  const measure = async () => {
    const look = () => page.evaluate(() => ({
                                       pictures: window.tarmelin.pictures,
                                       frames: window.benchFrames,
                                       views: window.tarmelin.panels.shown,
                                       t: performance.now(),
                                       draws: window.benchDrawMs.length
                                     }));
    const a = await look();
    await new Promise((r) => setTimeout(r, Number(o.seconds) * 1000));
    const b = await look();
    const s = (b.t - a.t) / 1000;
    const drawMs = await page.evaluate((from) => window.benchDrawMs.slice(from), a.draws);
    return {
      pictures: (b.pictures - a.pictures) / s,
      frames: (b.frames - a.frames) / s,
      views: (b.views - a.views) / s,
      drawMs
    };
  };
  const closed = await measure();
  await page.keyboard.press('i');
  await new Promise((r) => setTimeout(r, 1000));
  const open = await measure();
  await context.close();
  return {closed, open};
}

try {
  const runs = [];
  for (let r = 0; r < Number(o.runs); ++r) runs.push(await paced());
  for (const name of ['closed', 'open']) {
    const m = (key) => median(runs.map((run) => run[name][key]));
    const ms = runs.flatMap((run) => run[name].drawMs);
    const draw = ms.length ? `, a view drawn in ${median(ms).toFixed(2)} ms (median; ` +
            `${[...ms].sort((a, b) => a - b)[Math.floor(ms.length * 0.95)].toFixed(2)} ms at 95%)` :
                             '';
    console.log(
        `paced, panels ${name} (median of ${o.runs}): ${m('pictures').toFixed(1)} pictures/s, ` +
        `${m('frames').toFixed(1)} animation frames/s, ${m('views').toFixed(1)} views/s${draw}`);
  }
} finally {
  await browser.close();
  server.close();
}
