// The page in a headless browser: its pictures against the native program's,
// a live run's pace and sound, a hidden tab's pause, ESC to the credits, the
// device prompt's answer across a reload, the machine panels against a
// headless run's view; in Chromium also a phone (touch, 390x844) and a
// device that asks for reduced motion.
//   node browser_test.mjs --site build-web/site --native build/tarmelin
//        [--engine chromium|firefox] [--shots DIR] [--only REGEX]
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {PNG} from 'pngjs';

import {launchBrowser, serveSite, waitForState} from './harness.mjs';

function args() {
  const a = {site: null, native: null, shots: null, only: null, engine: 'chromium'};
  for (let i = 2; i < process.argv.length; i += 2)
    a[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  if (!a.site || !a.native) throw new Error('usage: browser_test.mjs --site DIR --native TARMELIN');
  return a;
}
const options = args();
const engine = options.engine;
const chromium = engine === 'chromium';
const began = performance.now();
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarmelin-web-'));
const shots = path.join(options.shots || path.join(work, 'shots'), options.engine);
fs.mkdirSync(shots, {recursive: true});

// The native program in a folder whose intro.cfg chose `device`.
function nativeRun(device, extra) {
  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  fs.writeFileSync(path.join(dir, 'intro.cfg'), Buffer.from([device]));
  execFileSync(
      path.resolve(options.native), ['--headless', ...extra],
      {cwd: dir, stdio: ['ignore', 'ignore', 'inherit']});
  return dir;
}
function nativeShot(device, flip, keys) {
  const dir = nativeRun(device, [
    '--stop-after-flips', String(flip), '--screenshot', `${flip}:shot.png`,
    ...(keys ? ['--keys', keys] : [])
  ]);
  return PNG.sync.read(fs.readFileSync(path.join(dir, 'shot.png')));
}
// The last picture of a run to its end (the credits screen).
function nativeLastPicture(device, keys) {
  const dir = nativeRun(device, ['--keys', keys, '--png-dir', 'series', '--png-every', '1']);
  const files = fs.readdirSync(path.join(dir, 'series')).sort();
  return PNG.sync.read(fs.readFileSync(path.join(dir, 'series', files[files.length - 1])));
}

async function canvasPicture(page) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  return PNG.sync.read(Buffer.from(url.split(',')[1], 'base64'));
}

// Differing bytes of the RGB components (the canvas adds an opaque alpha).
function differingBytes(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Infinity;
  let n = 0;
  for (let i = 0; i < a.width * a.height; ++i) {
    for (let c = 0; c < 3; ++c)
      if (a.data[i * 4 + c] !== b.data[i * 4 + c]) ++n;
  }
  return n;
}

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${engine}: ${what}`);
  if (!ok) failures.push(what);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = await serveSite(options.site);
const browser = await launchBrowser(path.join(work, 'profile'), engine);
const base = `http://127.0.0.1:${server.address().port}/`;

async function openPage(context, query) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') console.log(`page ${m.type()}: ${m.text()}`);
  });
  await page.setViewport({width: 960, height: 760});
  await page.goto(base + query);
  return page;
}

// ---- pictures: the canvas equals the native screenshot, byte for byte ----
const kDevice = 3;
const cases = [
  {name: 'wobble', flip: 60},
  {name: 'build-cube', flip: 400},
  {name: 'textured-cube', flip: 950},
  {name: 'lit-floor', flip: 1300},
  {name: 'textured-floor', flip: 1700},
  {name: 'grey-portraits', flip: 2000},
  {name: 'shadows', flip: 2300},
  {name: 'timing-toggle', flip: 500, keys: '450:n'},
  // Opened at flip 1500 by replay, and held there.
  {name: 'at-and-freeze', flip: 1500, at: '1500'},
  {name: 'credits', keys: '700:esc'},
];
async function pictureCase(c) {
  const context = await browser.createBrowserContext();
  try {
    const freeze = c.flip === undefined ? '' : `&freeze=${c.flip}`;
    const keys = c.keys ? `&keys=${encodeURIComponent(c.keys)}` : '';
    const at = c.at ? `&at=${c.at}` : '';
    const page = await openPage(context, `?device=${kDevice}&fast=50${freeze}${keys}${at}`);
    const want = c.flip === undefined ? 'ended' : 'frozen';
    const state = await waitForState(page, [want, 'failed'], 120000);
    const web = await canvasPicture(page);
    const native = c.flip === undefined ? nativeLastPicture(kDevice, c.keys) :
                                          nativeShot(kDevice, c.flip, c.keys);
    fs.writeFileSync(path.join(shots, `${c.name}.web.png`), PNG.sync.write(web));
    fs.writeFileSync(path.join(shots, `${c.name}.native.png`), PNG.sync.write(native));
    const diff = differingBytes(web, native);
    // Opened ?at= a moment, the live run began there.
    const live = await page.evaluate(() => window.tarmelin.live);
    const began =
        c.at === undefined ? live.refresh === 0 : live.refresh > 0 && live.flips === Number(c.at);
    check(
        state === want && diff === 0 && began,
        `picture ${c.name}: ${web.width}x${web.height} against ${native.width}x${native.height}, ${
            diff} differing bytes (${state}, live from refresh ${live.refresh})`);
  } finally {
    await context.close();
  }
}

// ---- sound: the samples the page was given are the native program's ----
function checksum(samples, count) {
  let h = 2166136261;
  for (let i = 0; i < count; ++i) h = Math.imul(h ^ samples.readUInt16LE(i * 2), 16777619) >>> 0;
  return h;
}
// The samples of a 16-bit mono WAV file.
function wavSamples(file) {
  const b = fs.readFileSync(file);
  for (let at = 12; at + 8 <= b.length; at += 8 + b.readUInt32LE(at + 4)) {
    if (b.toString('ascii', at, at + 4) === 'data')
      return b.subarray(at + 8, at + 8 + b.readUInt32LE(at + 4));
  }
  throw new Error(`${file} has no data chunk`);
}
const soundCases = [
  {device: 1, flip: 400},  // 8-bit DAC on a parallel port
  {device: 3, flip: 400},  // Sound Blaster
  {device: 4, flip: 250},  // PC speaker
];
async function soundCase(c) {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, `?device=${c.device}&fast=50&freeze=${c.flip}`);
    await waitForState(page, ['frozen', 'failed'], 120000);
    const web = await page.evaluate(() => ({...window.tarmelin.audio}));
    const dir = nativeRun(c.device, [
      '--stop-after-flips', String(c.flip), '--screenshot', `${c.flip}:shot.png`, '--wav',
      'sound.wav'
    ]);
    const native = wavSamples(path.join(dir, 'sound.wav'));
    const count = native.length / 2;
    let peak = 0;
    for (let i = 0; i < count; ++i) peak = Math.max(peak, Math.abs(native.readInt16LE(i * 2)));
    const same = web.samples === count && web.checksum === checksum(native, count) && peak > 1000;
    check(
        same,
        `sound device ${c.device}: ${web.samples} samples to flip ${c.flip} against ${
            count} native ` +
            `(peak ${peak}), ` +
            `checksums ${web.checksum.toString(16)} and ${checksum(native, count).toString(16)}`);
  } finally {
    await context.close();
  }
}

// ---- a live run: pace, sound, ESC to the credits ----
async function liveRun() {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, `?device=${kDevice}`);
    await waitForState(page, ['waiting'], 30000);
    const notice =
        await page.$eval('#flash-line', (e) => (e.offsetParent !== null ? e.textContent : ''));
    check(
        /flashing light/.test(notice), `start: the overlay tells of flashing light ("${notice}")`);
    await page.screenshot({path: path.join(shots, 'start-overlay.png')});
    await page.click('#stage');
    await waitForState(page, ['running'], 10000);
    // The opening's fades change no picture for a while; the pass draws one
    // picture every refresh.
    await page.waitForFunction(() => window.tarmelin.flips > 300, {timeout: 30000});
    const before = await page.evaluate(() => ({...window.tarmelin, t: performance.now()}));
    await new Promise((r) => setTimeout(r, 5000));
    const after = await page.evaluate(
        () => ({...window.tarmelin, audio: {...window.tarmelin.audio}, t: performance.now()}));
    const seconds = (after.t - before.t) / 1000;
    const rate = (after.pictures - before.pictures) / seconds;
    check(
        rate >= 65 && rate <= 75,
        `live: ${rate.toFixed(1)} pictures a second over ${seconds.toFixed(1)} s`);
    const refreshRate = (after.refreshes - before.refreshes) / seconds;
    console.log(`     (${refreshRate.toFixed(1)} emulated refreshes a second)`);
    check(after.audio.state === 'running', `live: the AudioContext is ${after.audio.state}`);
    check(
        after.audio.maxPeak > 0.05 && after.audio.played > 48000 * 5,
        `live: ${after.audio.played} samples played, peak ${after.audio.maxPeak.toFixed(3)}, ${
            after.audio.underruns} underruns`);
    await page.screenshot({path: path.join(shots, 'live-page.png')});

    // Keys reach the show with the focus anywhere; arrows and Space never
    // move the page nor press a focused button.
    await page.evaluate(() => {
      window.seenKeys = [];
      window.addEventListener('keydown', (e) => window.seenKeys.push(e.defaultPrevented));
      document.getElementById('fullscreen').focus();
    });
    for (const k of ['ArrowDown', ' ', 'PageDown', 'ArrowRight']) await page.keyboard.press(k);
    const keys = await page.evaluate(() => ({
                                       seen: window.seenKeys,
                                       fullscreen: !!document.fullscreenElement,
                                       scrolled: window.scrollY
                                     }));
    check(
        keys.seen.length === 4 && keys.seen.every((p) => p) && !keys.fullscreen &&
            keys.scrolled === 0,
        `keys: arrows, Space and PageDown are kept from the page (${JSON.stringify(keys)})`);
    // Space paused the run there (Page Down and Right sought ahead): it goes on.
    await page.waitForFunction(() => window.tarmelin.paused, {timeout: 30000});
    await page.keyboard.press(' ');
    await page.waitForFunction(() => !window.tarmelin.paused, {timeout: 10000});

    // A hidden tab: the refreshes and the sound stop; shown again they go
    // on at the same pace, with no burst to catch up.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(
          document, 'visibilityState', {configurable: true, get: () => (h ? 'hidden' : 'visible')});
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => h});
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const look = () => page.evaluate(() => ({
                                       refreshes: window.tarmelin.refreshes,
                                       t: performance.now(),
                                       audio: {...window.tarmelin.audio}
                                     }));
    await setHidden(true);
    await sleep(300);
    const hidden0 = await look();
    await sleep(1500);
    const hidden1 = await look();
    const audioState = await page.evaluate(() => window.tarmelin.audio.state);
    await setHidden(false);
    const shown0 = await look();
    await sleep(1000);
    const shown1 = await look();
    const seconds1 = (shown1.t - shown0.t) / 1000;
    const burst = (shown1.refreshes - shown0.refreshes) / seconds1;
    const made = (shown1.audio.samples - shown0.audio.samples) / seconds1;
    check(
        hidden1.refreshes - hidden0.refreshes <= 1 && audioState === 'suspended' &&
            hidden1.audio.played === hidden0.audio.played,
        `hidden: ${hidden1.refreshes - hidden0.refreshes} refreshes and ` +
            `${hidden1.audio.played - hidden0.audio.played} samples in 1.5 s hidden, sound ${
                audioState}`);
    // Dropped samples tell of a burst only where the output kept pace before
    // (Firefox's mock output falls behind on a busy machine and drops anyway).
    const keptPace = after.audio.dropped === before.audio.dropped;
    const dropped = shown1.audio.dropped - shown0.audio.dropped;
    check(
        burst >= 60 && burst <= 76 && made < 48000 * 1.15 && (!keptPace || dropped === 0) &&
            shown1.audio.underruns - shown0.audio.underruns <= 1,
        `hidden: shown again, ${burst.toFixed(1)} refreshes and ${
            made.toFixed(0)} samples a second, ` +
            `${dropped} samples dropped (the output ${
                keptPace ? 'kept' : 'did not keep'} pace before), ` +
            `${shown1.audio.underruns - shown0.audio.underruns} underruns`);

    await page.keyboard.press('Escape');
    const state = await waitForState(page, ['ended', 'failed'], 60000);
    const credits = await canvasPicture(page);
    const status = await page.evaluate(() => window.tarmelin.status);
    check(
        state === 'ended' && status === 0 && credits.width === 720 && credits.height === 400,
        `live: ESC ends the show on the ${credits.width}x${credits.height} credits screen, status ${
            status}`);
    const again = await page.evaluate(() => !document.getElementById('play-again').hidden);
    check(again, 'live: "play again" is offered after the credits');
    await page.screenshot({path: path.join(shots, 'credits-page.png')});
  } finally {
    await context.close();
  }
}

// ---- the device prompt: asked on the first visit, kept across a reload ----
async function promptVisits() {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, '?fast=20');
    await waitForState(page, ['running'], 30000);
    // The prompt waits: refreshes go on, no flip comes.
    await page.waitForFunction(() => window.tarmelin.refreshes > 200, {timeout: 30000});
    const waiting = await page.evaluate(() => window.tarmelin.flips);
    const prompt = await canvasPicture(page);
    fs.writeFileSync(path.join(shots, 'prompt.web.png'), PNG.sync.write(prompt));
    check(
        waiting === 0 && prompt.width === 720,
        `prompt: shown in text mode on the first visit (${waiting} flips)`);
    // Shift+. on a screen with no flips ends 5 s on (350 refreshes), held.
    await page.keyboard.press(' ');
    const paused = await held(page, 0);
    await page.keyboard.press('>');
    const limit = await held(page, 0, paused.refreshes + 350);
    check(
        limit.flips === 0 && limit.history === '',
        `prompt: Shift+. with no flip to come holds ${
            limit.refreshes - paused.refreshes} refreshes on`);
    await page.keyboard.press(' ');
    await page.keyboard.press('7');  // not a device: ignored
    await page.keyboard.press('2');
    await page.waitForFunction(() => window.tarmelin.flips > 10, {timeout: 30000});
    const stored = await page.evaluate(() => localStorage.getItem('tarmelin.intro.cfg'));
    check(stored === '2', `prompt: the answer is kept (${stored})`);
    await page.reload();
    await page.waitForFunction(() => window.tarmelin.refreshes > 300, {timeout: 30000});
    const flips = await page.evaluate(() => window.tarmelin.flips);
    check(flips > 10, `prompt: after a reload the show plays at once (${flips} flips)`);
    await Promise.all([page.waitForNavigation(), page.click('#choose-sound')]);
    await page.waitForFunction(() => window.tarmelin.refreshes > 200, {timeout: 30000});
    const after = await page.evaluate(
        () => ({flips: window.tarmelin.flips, stored: localStorage.getItem('tarmelin.intro.cfg')}));
    check(
        after.flips === 0 && after.stored === null,
        `prompt: "choose sound again" asks again (${after.flips} flips)`);
  } finally {
    await context.close();
  }
}

// ---- play again: a second run in the same page ends on the same credits ----
async function playAgain() {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, `?device=${kDevice}&fast=50&keys=300:esc`);
    await waitForState(page, ['ended', 'failed'], 60000);
    const first = await canvasPicture(page);
    await page.click('#play-again');
    await page.waitForFunction(
        () => window.tarmelin.runs === 2 && window.tarmelin.state !== 'running', {timeout: 60000});
    const state = await page.evaluate(() => window.tarmelin.state);
    const second = await canvasPicture(page);
    const flips = await page.evaluate(() => window.tarmelin.flips);
    check(
        state === 'ended' && flips > 300 && differingBytes(first, second) === 0,
        `play again: the second run ends on the same credits (${flips} flips)`);
  } finally {
    await context.close();
  }
}

// ---- a bad option is told on the page ----
async function badOption() {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, '?device=7&fast=10');
    await waitForState(page, ['failed'], 30000);
    const text = await page.$eval('#message', (e) => e.textContent);
    check(text.includes('?device=7'), `options: a bad ?device= is told on the page ("${text}")`);
  } finally {
    await context.close();
  }
}

// ---- the query is read by the program alone; keys past the buffer ----
// Each query either ends the run as asked or is told on the page, whole:
// an unknown name, a NUL byte, a message longer than its buffer, a name
// written with an escape (as the page's script would read it), and more keys
// at one flip than the 15 the keyboard buffer holds.
const queryCases = [
  {
    name: 'an unknown option',
    query: '?devcie=3&fast=10',
    state: 'failed',
    says: '?devcie=3: no such option'
  },
  {
    name: 'a NUL byte',
    query: '?keys=%00&fast=10',
    state: 'failed',
    says: '?keys=\\x00: "\\x00" lacks'
  },
  {
    name: 'a long message',
    query: `?keys=${'%C3%A9'.repeat(300)}&fast=10`,
    state: 'failed',
    says: 'é...'
  },
  {name: 'an escaped name', query: `?device=${kDevice}&fas%74=50&keys=300:esc`, state: 'ended'},
  {
    name: 'a bad moment',
    query: '?at=1:75&fast=10',
    state: 'failed',
    says: '?at=1:75: "1:75" is no time'
  },
  {
    name: 'keys past the buffer',
    query: `?device=${kDevice}&fast=50&keys=${'0:a,'.repeat(15)}0:esc`,
    state: 'ended'
  },
];
async function queryCase(c) {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, c.query);
    const state = await waitForState(page, ['ended', 'failed', 'waiting'], 60000);
    const run = await page.evaluate(() => ({
                                      status: window.tarmelin.status,
                                      audio: window.tarmelin.audio.state,
                                      text: document.getElementById('message').textContent
                                    }));
    if (c.state === 'ended') {
      check(
          state === 'ended' && run.status === 0 && run.audio === 'none',
          `query ${c.name}: ${state}, status ${run.status}, sound ${run.audio}`);
    } else {
      check(
          state === 'failed' && run.text.includes(c.says) && !run.text.includes('\uFFFD') &&
          new TextEncoder()
              .encode(run.text)
              .length<
                  512,
                  `query ${c.name}: ${state}, "${run.text.slice(0, 80)}${run.text.length>80 ?
                      '…' :
                      ''}"`);
    }
  } finally {
    await context.close();
  }
}

// ---- offline: after the first visit the page opens and plays without the
// network; a changed site replaces the kept one ----
async function offline() {
  const copy = path.join(work, 'site-copy');
  fs.cpSync(options.site, copy, {recursive: true});
  const own = await serveSite(copy);
  const url = `http://127.0.0.1:${own.address().port}/?device=${kDevice}&fast=50&freeze=60`;
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, '');
    const visit = async () => {
      await waitForState(page, ['frozen', 'failed'], 60000);
      return page.evaluate(
          () => ({first: window.tarmelin.firstPictureMs, state: window.tarmelin.state}));
    };
    await page.goto(url);
    const first = await visit();
    await page.waitForFunction(
        () => window.tarmelin.offline === 'ready' && navigator.serviceWorker.controller,
        {timeout: 30000});
    own.offline = true;
    await page.goto(url);
    const second = await visit();
    const picture = await canvasPicture(page);
    await page.screenshot({path: path.join(shots, 'offline-visit.png')});
    const manifest = await page.evaluate(async () => {
      const m = await (await fetch('manifest.webmanifest')).json();
      const icons = await Promise.all(m.icons.map(async (i) => (await fetch(i.src)).ok));
      const licences = (await fetch('licences/README')).ok;
      return {name: m.name, icons: icons.length, loaded: icons.every((ok) => ok) && licences};
    });
    const diff = differingBytes(picture, nativeShot(kDevice, 60));
    console.log(`     (first picture ${first.first.toFixed(0)} ms online, ${
        second.first.toFixed(0)} ms offline)`);
    check(
        second.state === 'frozen' && diff === 0 && manifest.icons >= 2 && manifest.loaded,
        `offline: the second visit plays without the network (${
            diff} differing bytes at flip 60), ` +
            `manifest "${manifest.name}" with ${manifest.icons} icons, icons and licences kept`);

    // The site changes: the next visit online brings a new worker, which
    // keeps the new site and drops the old.
    own.offline = false;
    const worker = path.join(copy, 'service_worker.js');
    fs.writeFileSync(
        worker,
        fs.readFileSync(worker, 'utf8')
            .replace(/const kVersion = '[^']*'/, 'const kVersion = \'changed\''));
    await page.goto(url);
    await page.waitForFunction(
        async () => (await caches.keys()).join() === 'tarmelin-changed',
        {timeout: 30000, polling: 200});
    check(true, 'offline: a changed site replaces the kept one');
  } finally {
    await context.close();
    own.close();
  }
}

// ---- embedded: in an iframe, the picture and one row of controls ----
async function embedded() {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, '');
    await page.setContent(
        `<body style="margin:0;background:#334"><iframe src="${base}?embed=1&device=${kDevice}"
      width="640" height="560" allow="autoplay; fullscreen" style="border:0"></iframe></body>`);
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    await waitForState(frame, ['waiting'], 30000);
    await frame.click('#stage');
    await frame.waitForFunction(() => window.tarmelin.flips > 60, {timeout: 30000});
    const seen = await frame.evaluate(() => {
      const shown = (id) => document.getElementById(id).offsetParent !== null;
      return {
        keys: shown('keys'),
        finale: shown('finale'),
        chooser: shown('choose-sound'),
        licences: shown('licences'),
        fits: document.scrollingElement.scrollHeight <= innerHeight
      };
    });
    await page.screenshot({path: path.join(shots, 'embedded.png')});
    await frame.click('#finale');
    const state = await waitForState(frame, ['ended', 'failed'], 60000);
    check(
        seen.keys && seen.finale && !seen.chooser && !seen.licences && seen.fits &&
            state === 'ended',
        `embed: the picture and a control row in an iframe, its finale button ends the show ` +
            `(${JSON.stringify(seen)}, ${state})`);
  } finally {
    await context.close();
  }
}

// ---- fullscreen: ESC reaches the show where the browser lets the page keep
// it; elsewhere the page says so and the finale is a button ----
async function fullscreen() {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, `?device=${kDevice}&fast=2`);
    await page.waitForFunction(() => window.tarmelin.flips > 20, {timeout: 30000});
    await page.click('#fullscreen');
    await page.waitForFunction(
        () => document.fullscreenElement && window.tarmelin.escLocked !== undefined,
        {timeout: 10000});
    const seen =
        await page.evaluate(() => ({
                              locked: window.tarmelin.escLocked,
                              notice: document.getElementById('tell').offsetParent !== null ?
                                  document.getElementById('tell').textContent :
                                  '',
                              finale: document.getElementById('finale').offsetParent !== null
                            }));
    await page.screenshot({path: path.join(shots, 'fullscreen.png')});
    if (seen.locked) {
      await page.keyboard.press('Escape');
    } else {
      await page.click('#finale');
    }
    const state = await waitForState(page, ['ended', 'failed'], 60000);
    const told = seen.locked ? /ESC goes to the show/.test(seen.notice) :
                               /ESC leaves fullscreen/.test(seen.notice) && seen.finale;
    check(
        told && state === 'ended',
        `fullscreen: ${seen.locked ? 'ESC kept for the show' : 'the finale button offered'} ` +
            `("${seen.notice}"), the show ${state}`);
  } finally {
    await context.close();
  }
}

// ---- a phone: touch, 390x844 ----
// Tap to start, the prompt's answers as buttons under a picture as wide as
// the screen (beside one as tall as the screen once turned), ESC by button.
async function phone() {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
    const portrait =
        {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3};
    await page.setViewport(portrait);
    await page.goto(base);
    await waitForState(page, ['waiting'], 30000);
    await page.tap('#stage');
    await waitForState(page, ['running'], 10000);
    await page.waitForFunction(
        () => window.tarmelin.prompting && window.tarmelin.refreshes > 60, {timeout: 30000});
    const layout = () => page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      const labels =
          [...document.querySelectorAll('#prompt-keys button')].map((b) => b.textContent);
      const small = [...document.querySelectorAll('#keys button')]
                        .filter((b) => {
                          const r = b.getBoundingClientRect();
                          return r.width < 44 || r.height < 44;
                        })
                        .length;
      const root = document.scrollingElement;
      return {
        area: box('area'),
        keys: box('keys'),
        promptShown: !document.getElementById('prompt-keys').hidden,
        labels,
        small,
        scrolls: root.scrollHeight > innerHeight || root.scrollWidth > innerWidth,
        touchAction: getComputedStyle(document.documentElement).touchAction
      };
    });
    const p = await layout();
    await page.screenshot({path: path.join(shots, 'phone-portrait-prompt.png')});
    check(
        p.promptShown && p.labels.includes('3 SoundBlaster at 220h') && p.small === 0 &&
            Math.round(p.area.width) === 390 && p.keys.top >= p.area.bottom - 1 && !p.scrolls &&
            p.touchAction === 'manipulation',
        `phone: portrait, picture ${p.area.width}x${p.area.height}, keys from y ${p.keys.top}, ` +
            `${p.small} small buttons, ${p.labels.join(' / ')}`);
    await page.setViewport({...portrait, width: 844, height: 390});
    await page.waitForFunction(
        () => document.getElementById('area').getBoundingClientRect().width > 400);
    const l = await layout();
    await page.screenshot({path: path.join(shots, 'phone-landscape-prompt.png')});
    check(
        l.promptShown && l.area.height >= 330 && l.area.right <= l.keys.left + 1 && !l.scrolls,
        `phone: landscape, picture ${l.area.width}x${l.area.height} beside the keys from x ${
            l.keys.left}`);
    await page.tap('#prompt-keys button[data-key="3"]');
    await page.waitForFunction(() => window.tarmelin.flips > 10, {timeout: 30000});
    const answered = await page.evaluate(() => ({
                                           stored: localStorage.getItem('tarmelin.intro.cfg'),
                                           shown: !document.getElementById('prompt-keys').hidden
                                         }));
    check(
        answered.stored === '3' && !answered.shown,
        `phone: the button answers the prompt (${answered.stored})`);
    await page.tap('#finale');
    const state = await waitForState(page, ['ended', 'failed'], 60000);
    const credits = await canvasPicture(page);
    check(
        state === 'ended' && credits.width === 720,
        `phone: "ESC finale" reaches the credits (${state})`);
    await page.screenshot({path: path.join(shots, 'phone-landscape-credits.png')});
  } finally {
    await context.close();
  }
}

// ---- reduced motion: the page waits for its start button and says why ----
async function reducedMotion() {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'reduce'}]);
    await page.setViewport({width: 960, height: 760});
    await page.goto(`${base}?device=${kDevice}`);
    await waitForState(page, ['waiting'], 30000);
    await page.screenshot({path: path.join(shots, 'reduced-motion-overlay.png')});
    const why =
        await page.$eval('#motion-line', (e) => (e.offsetParent !== null ? e.textContent : ''));
    await page.keyboard.press('a');
    await page.mouse.click(100, 100);
    await sleep(300);
    const still = await page.evaluate(() => window.tarmelin.state);
    await page.click('#start');
    const state = await waitForState(page, ['running'], 10000);
    check(
        /reduced motion/.test(why) && still === 'waiting' && state === 'running',
        `reduced motion: a key and a click leave it ${still}; the start button starts it ("${
            why}")`);
  } finally {
    await context.close();
  }
}

// ---- the machine panels ----
// The view of a frozen flip against a headless run's (tests/web/page_view_dump,
// built beside the program): the whole view (registers, timer, sync, module
// rows), every palette swatch against the DAC, both pages against the native
// picture and the native pages, the entry under the pointer.
function nativeView(query) {
  const build = path.dirname(path.resolve(options.native));
  const tool = path.join(build, 'tests', 'web', 'page_view_dump');
  return JSON.parse(
      execFileSync(tool, [path.join(build, 'tarmelin.exe'), query], {encoding: 'utf8'}));
}
function rgbHash(png) {
  let h = 2166136261;
  for (let i = 0; i < png.width * png.height; ++i) {
    for (let c = 0; c < 3; ++c) h = Math.imul(h ^ png.data[i * 4 + c], 16777619) >>> 0;
  }
  return h;
}
const to8 = (v) => ((v & 63) << 2) | ((v & 63) >> 4);
// A page whose panels are open from the start (as a visit after one that
// left them open).
async function openWithPanels(context, query, viewport) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.evaluateOnNewDocument(() => {
    try {
      localStorage.setItem('tarmelin.panels', '1');
    } catch (e) {
    }  // about:blank has no storage
  });
  await page.setViewport(viewport || {width: 1280, height: 800});
  await page.goto(base + query);
  return page;
}
const panelCases = [
  {name: 'timing toggle', flip: 500, keys: '450:n', sync: 'hsync +, vsync + (no size named)'},
  {name: 'textured cube', flip: 950, sync: 'hsync -, vsync + (400 lines)'},
];
async function panelCase(c) {
  const context = await browser.createBrowserContext();
  try {
    const query = `device=${kDevice}&fast=50&freeze=${c.flip}${c.keys ? `&keys=${c.keys}` : ''}`;
    const page = await openWithPanels(context, `?${query}`);
    await waitForState(page, ['frozen', 'failed'], 120000);
    const seen = await page.evaluate(() => {
      const url = (id) => document.getElementById(id).toDataURL('image/png');
      return {
        view: window.tarmelinPanels.state.view,
        trace: Array.from(window.tarmelinPanels.state.trace),
        palette: url('panel-palette'),
        pages: [url('panel-page-0'), url('panel-page-1')],
        registers: document.getElementById('panel-registers').textContent
      };
    });
    const decode = (u) => PNG.sync.read(Buffer.from(u.split(',')[1], 'base64'));
    const native = nativeView(query);
    const keys = Object.keys(native.view);
    const differ =
        keys.filter((k) => JSON.stringify(seen.view?.[k]) !== JSON.stringify(native.view[k]));
    check(
        seen.view && differ.length === 0 && Object.keys(seen.view).length === keys.length,
        `panels ${c.name}: the view at flip ${c.flip} equals the headless run's` +
            (differ.length ? ` but for ${differ.join(', ')}` :
                             ` (module row ${native.view.music.module?.row})`));
    check(
        seen.view?.sync === c.sync && seen.registers.includes(c.sync),
        `panels ${c.name}: the registers tell "${c.sync}"`);

    // Each swatch's centre is its DAC entry; its corner is marked when the
    // entry was written in the last refresh.
    const dac = Buffer.from(native.dac, 'hex');
    const written = new Set(native.view.written);
    const palette = decode(seen.palette);
    let wrong = 0;
    let marks = 0;
    for (let i = 0; i < 256; ++i) {
      const at = (x, y) => ((Math.floor(i / 16) * 16 + y) * palette.width + (i % 16) * 16 + x) * 4;
      const centre = at(8, 8);
      for (let k = 0; k < 3; ++k)
        if (palette.data[centre + k] !== to8(dac[i * 3 + k])) ++wrong;
      const marked = [0, 1, 2].some((k) => palette.data[at(1, 1) + k] !== palette.data[centre + k]);
      if (marked !== written.has(i)) ++marks;
    }
    check(
        wrong === 0 && marks === 0,
        `panels ${c.name}: 256 swatches against the DAC, ${wrong} components wrong, ` +
            `${marks} marks wrong (${written.size} written)`);

    // The shown page is the picture of the refresh; both pages are the
    // headless run's.
    const pages = seen.pages.map(decode);
    const shown = native.view.pages.indexOf(native.view.shownOffset);
    const diff =
        shown < 0 ? Infinity : differingBytes(pages[shown], nativeShot(kDevice, c.flip, c.keys));
    const hashes = pages.map(rgbHash);
    check(
        diff === 0 && hashes.join() === native.pageHashes.join(),
        `panels ${c.name}: page ${shown} shown, ${diff} bytes differ from the native picture; ` +
            `pages ${hashes.map((h) => h.toString(16)).join(' ')} against ${
                native.pageHashes.map((h) => h.toString(16)).join(' ')}`);

    // The trace holds the last samples the machine gave, as a headless run's.
    let trace = 2166136261;
    for (const v of seen.trace) trace = Math.imul(trace ^ (v & 0xffff), 16777619) >>> 0;
    check(
        seen.trace.length === native.traceSamples && trace === native.traceHash &&
            seen.trace.some((v) => v !== 0),
        `panels ${c.name}: the sound's trace, ${
            seen.trace.length} samples, as the headless run's ` +
            `(${trace.toString(16)} against ${native.traceHash.toString(16)})`);

    // The entry under the pointer: its index and 6-bit values.
    const index = native.view.written[0] ?? 65;
    const box = await page.$eval('#panel-palette', (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.move(box.x + (index % 16) * 16 + 8, box.y + Math.floor(index / 16) * 16 + 8);
    const told = await page.$eval('#panel-entry', (e) => e.textContent);
    const want = `entry ${index} (${index.toString(16).toUpperCase().padStart(2, '0')}h): ` +
        `${dac[index * 3]} ${dac[index * 3 + 1]} ${dac[index * 3 + 2]}`;
    check(told.startsWith(want), `panels ${c.name}: the pointer on entry ${index} tells "${told}"`);
    if (chromium) await page.screenshot({path: path.join(shots, `panels-flip${c.flip}.png`)});
  } finally {
    await context.close();
  }
}

// The Machine button and i open and close them; i never reaches the
// program; open, they follow the run; closed, nothing is gathered.
async function panelKeys() {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, `?device=${kDevice}&fast=2`);
    await page.waitForFunction(() => window.tarmelin.flips > 20, {timeout: 30000});
    const look = () => page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      return {
        keys: window.tarmelin.keysSent,
        shown: window.tarmelin.panels.shown,
        open: !document.getElementById('panels').hidden,
        flips: window.tarmelin.flips,
        area: box('area'),
        panels: box('panels')
      };
    });
    const closed = await look();
    await page.keyboard.press('i');
    await page.waitForFunction(() => window.tarmelin.panels.shown > 20, {timeout: 30000});
    const open = await look();
    await page.click('#machine');
    const shut = await look();
    await sleep(500);
    const later = await look();
    await page.keyboard.press('m');
    await page.waitForFunction(() => window.tarmelin.keysSent === 1, {timeout: 10000});
    check(
        !closed.open && closed.shown === 0 && open.open && open.keys === 0 &&
            open.panels.left >= open.area.right - 1 && !shut.open && later.shown === shut.shown &&
            later.flips > shut.flips,
        `panels: i opens them beside the picture and is kept from the program (${
            open.keys} keys), ` +
            `${open.shown} views followed, the button closes them and none is gathered while closed ` +
            `(${later.shown - shut.shown} in 0.5 s, ${later.flips - shut.flips} flips)`);
  } finally {
    await context.close();
  }
}

// In text mode the text screen stands for the pages; on a phone the panels
// come under the picture.
async function panelText() {
  const context = await browser.createBrowserContext();
  try {
    const phone = {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3};
    const page = await openWithPanels(
        context, `?device=${kDevice}&fast=50&keys=300:esc`, chromium ? phone : undefined);
    await waitForState(page, ['ended', 'failed'], 60000);
    const seen = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      const text = document.getElementById('panel-text');
      return {
        rows: window.tarmelinPanels.state.view.text,
        shown: text.textContent.split('\n'),
        textVisible: text.offsetParent !== null,
        pagesVisible: document.getElementById('panel-page-0').offsetParent !== null,
        area: box('area'),
        panels: box('panels')
      };
    });
    const same = seen.rows.length === 25 &&
        seen.rows.every((r, i) => seen.shown[i] === r.padEnd(80, ' ')) &&
        seen.rows.some((r) => r.trim() !== '');
    check(
        same && seen.textVisible && !seen.pagesVisible &&
            (!chromium || seen.panels.top >= seen.area.bottom - 1),
        `panels: the credits' text screen in text mode, 25 rows as the view gives them` +
            (chromium ? `, under the picture on a phone (from y ${seen.panels.top})` : ''));
    if (chromium)
      await page.screenshot({path: path.join(shots, 'panels-phone-credits.png'), fullPage: true});
  } finally {
    await context.close();
  }
}

// The panels follow the playback: opened while it is held they show the
// refresh held, and a step and a seek show the refresh the page shows; after
// a seek to a picture the view is a headless run's at that flip, and the
// sound's trace starts again.
async function panelPlayback() {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, `?device=${kDevice}&at=r3000`);
    await waitForState(page, ['waiting'], 60000);
    await page.click('#stage');
    await waitForState(page, ['running'], 10000);
    await sleep(300);
    await page.keyboard.press(' ');
    await held(page, 0);
    const seen = () => page.evaluate(() => ({
                                       refreshes: window.tarmelin.refreshes,
                                       flips: window.tarmelin.flips,
                                       chapter: window.tarmelin.chapter,
                                       shown: window.tarmelinPanels.state.shown,
                                       view: window.tarmelinPanels.state.view,
                                       trace: window.tarmelinPanels.state.trace.length
                                     }));
    // The show's side too: the probe stays attached to the run shown.
    const follows = (s) => s.view !== null && s.view.refresh === s.refreshes && s.view.running &&
        s.view.chapter === s.chapter && s.view.music.module !== null;
    await page.keyboard.press('i');
    await page.waitForFunction(() => window.tarmelinPanels.state.shown > 0, {timeout: 10000});
    const opened = await seen();
    await page.keyboard.press('.');
    await held(page, 0, opened.refreshes + 1);
    await page.waitForFunction(
        (n) => window.tarmelinPanels.state.shown > n, {timeout: 10000}, opened.shown);
    const stepped = await seen();
    check(
        follows(opened) && opened.shown === 1 && follows(stepped) && stepped.shown === 2,
        `panels playback: opened while held they show refresh ${opened.view?.refresh} of ${
            opened.refreshes} ` +
            `("${opened.view?.chapter}", running ${opened.view?.running}), ` +
            `a step refresh ${stepped.view?.refresh} of ${stepped.refreshes} (${
                stepped.shown} views)`);
    await page.keyboard.press('.');
    await page.keyboard.press('.');
    await held(page, 0, opened.refreshes + 3);
    const full = await seen();
    await page.keyboard.press('<');
    await held(page, 1);
    const back = await seen();
    const native = nativeView(`device=${kDevice}&freeze=${back.flips}`);
    const keys = Object.keys(native.view);
    const differ =
        keys.filter((k) => JSON.stringify(back.view?.[k]) !== JSON.stringify(native.view[k]));
    check(
        follows(back) && differ.length === 0 && full.trace === 1024 && back.trace < full.trace,
        `panels playback: after Shift+, the view of refresh ${back.view?.refresh} (flip ${
            back.flips}) ` +
            (differ.length ? `differs from a headless run's in ${differ.join(', ')}` :
                             'equals a headless run\'s') +
            `, the trace ${back.trace} samples from ${full.trace}`);
  } finally {
    await context.close();
  }
}

// ---- the playback: seeks by replay land on the native pictures and sound ----
// The native program's picture at refresh `refresh` of a fresh headless run
// with the input history `keys`, and the samples of that run.
function nativeAt(device, refresh, keys, wav) {
  const extra = ['--screenshot', `r${refresh}:shot.png`, '--duration', String((refresh + 20) / 70)];
  if (keys) extra.push('--keys', keys);
  if (wav) extra.push('--wav', 'sound.wav');
  const dir = nativeRun(device, extra);
  return {
    picture: PNG.sync.read(fs.readFileSync(path.join(dir, 'shot.png'))),
    samples: wav ? wavSamples(path.join(dir, 'sound.wav')) : null
  };
}
const look = (page) =>
    page.evaluate(() => ({...window.tarmelin, audio: {...window.tarmelin.audio}}));
// Waits until the run is held on a refresh after `seeks` seeks (null: any).
async function held(page, seeks, refresh) {
  await page.waitForFunction(
      (n, r) => window.tarmelin.paused && (n === null || window.tarmelin.seeks === n) &&
          (r === undefined || window.tarmelin.refreshes === r),
      {timeout: 30000, polling: 20}, seeks, refresh);
  return look(page);
}
// The canvas against the native picture of the refresh the page shows.
async function sameAsNative(page, what) {
  const at = await look(page);
  const web = await canvasPicture(page);
  const native = nativeAt(kDevice, at.refreshes, at.history).picture;
  const diff = differingBytes(web, native);
  if (diff !== 0) {
    fs.writeFileSync(path.join(shots, `seek-${at.refreshes}.web.png`), PNG.sync.write(web));
    fs.writeFileSync(path.join(shots, `seek-${at.refreshes}.native.png`), PNG.sync.write(native));
  }
  check(
      diff === 0,
      `playback: ${what}: refresh ${at.refreshes} (flip ${at.flips}, "${at.chapter}", ` +
          `keys "${at.history}"), ${diff} differing bytes`);
  return at;
}
async function playback() {
  const context = await browser.createBrowserContext();
  try {
    // ?at= opens on that refresh, under the start overlay.
    const page = await openPage(context, `?device=${kDevice}&at=r3000`);
    await waitForState(page, ['waiting'], 60000);
    await sameAsNative(page, '?at=r3000 opens there');
    await page.click('#stage');
    await waitForState(page, ['running'], 10000);
    await sleep(300);
    await page.keyboard.press(' ');
    const paused = await held(page, 0);
    await sameAsNative(page, 'Space holds a refresh');
    await page.keyboard.press('.');
    await held(page, 0, paused.refreshes + 1);
    const stepped = await sameAsNative(page, '. steps one refresh');
    check(
        stepped.history === '',
        `playback: Space and . never reach the BIOS (keys "${stepped.history}")`);
    // A key while paused enters the history at that refresh. , steps back
    // among the pictures kept, with no replay (no seek), and . forward
    // again, past the key and on beyond the ring's newest picture.
    const r = paused.refreshes;
    await page.keyboard.press('n');
    await page.keyboard.press('.');
    await held(page, 0, r + 2);
    await page.keyboard.press(',');
    await held(page, 0, r + 1);
    await sameAsNative(page, ', back one refresh, from the ring');
    for (let i = 0; i < 3; ++i) await page.keyboard.press(',');
    await held(page, 0, r - 2);
    await sameAsNative(page, ', three more back, from the ring');
    for (let i = 0; i < 5; ++i) await page.keyboard.press('.');
    await held(page, 0, r + 3);
    await sameAsNative(page, '. five on: through the ring, past the key and one refresh beyond');
    // Here a flip comes at every refresh: Shift+, and Shift+. step among
    // the ring's pictures too.
    await page.keyboard.press('<');
    const flipBack = await held(page, 0, r + 2);
    await sameAsNative(page, 'Shift+, to the picture before, from the ring');
    await page.keyboard.press('>');
    const flipOn = await held(page, 0, r + 3);
    check(
        flipOn.flips === flipBack.flips + 1,
        `playback: Shift+. from the ring on to flip ${flipOn.flips}`);
    // A key given at a picture of the ring: the run goes back there (a
    // seek), and the key enters at that refresh; the key given later is gone.
    for (let i = 0; i < 4; ++i) await page.keyboard.press(',');
    await held(page, 0, r - 1);
    await page.keyboard.press('n');
    const keyed = await held(page, 1, r - 1);
    check(
        keyed.history === `r${r - 1}:n`,
        `playback: a key at refresh ${r - 1} of the ring enters there (keys "${keyed.history}")`);
    await page.keyboard.press('.');
    await page.keyboard.press('.');
    await held(page, 1, r + 1);
    await sameAsNative(page, 'a key at a picture of the ring, then two steps');
    await page.keyboard.press('ArrowRight');
    await held(page, 2);
    await sameAsNative(page, 'Right seeks 5 s ahead');
    await page.keyboard.press('PageDown');
    const next = await held(page, 3);
    const chapter = next.chapters.find((c) => c.refresh === next.refreshes);
    check(
        chapter && chapter.name === next.chapter,
        `playback: Page Down lands on a chapter's first refresh ("${next.chapter}" at ${
            next.refreshes})`);
    await sameAsNative(page, 'Page Down to the next chapter');
    await page.keyboard.press('PageUp');
    await page.keyboard.press('PageUp');
    await held(page, 5);
    await sameAsNative(page, 'Page Up twice, a chapter back');
    await page.keyboard.press('ArrowLeft');
    await held(page, 6);
    await sameAsNative(page, 'Left seeks 5 s back');
    const before = await look(page);
    await page.keyboard.press('>');
    await page.waitForFunction(
        (f) => window.tarmelin.paused && window.tarmelin.flips > f, {timeout: 30000, polling: 20},
        before.flips);
    const onward = await sameAsNative(page, 'Shift+. to the next picture');
    // The flip before may lie before the seek's landing (a replay) or after
    // it (from the ring).
    await page.keyboard.press('<');
    await page.waitForFunction(
        (f) => window.tarmelin.paused && window.tarmelin.flips < f, {timeout: 30000, polling: 20},
        onward.flips);
    const previous = await look(page);
    check(
        previous.flips === onward.flips - 1 && previous.refreshes < onward.refreshes,
        `playback: Shift+, goes back to the picture of flip ${previous.flips} from ${
            onward.flips}` +
            (previous.seeks === onward.seeks ? ', from the ring' : ', by replay'));
    await sameAsNative(page, 'Shift+, to the previous picture');
    // The buttons and the scrubber send the same commands.
    await page.click('#playback button[data-command="back"]');
    const button = await held(page, null, previous.refreshes - 1);
    await sameAsNative(page, 'the button for , back one refresh');
    await page.evaluate(() => {
      const scrubber = document.getElementById('scrubber');
      scrubber.value = '2500';
      scrubber.dispatchEvent(new Event('change'));
    });
    const scrubbed = await held(page, button.seeks + 1, 2500);
    await sameAsNative(page, 'the scrubber to refresh 2500');

    // The sound after a seek is a fresh run's from that sample on.
    await page.keyboard.press(' ');
    await sleep(700);
    await page.keyboard.press(' ');
    const sound = await held(page, scrubbed.seeks);
    const native = nativeAt(kDevice, sound.refreshes, sound.history, true).samples;
    const first = sound.audio.firstSample;
    const slice = native.subarray(first * 2, (first + sound.audio.samples) * 2);
    check(
        sound.audio.samples > 20000 && slice.length === sound.audio.samples * 2 &&
            checksum(slice, sound.audio.samples) === sound.audio.checksum,
        `playback: after a seek, ${sound.audio.samples} samples from sample ${first} ` +
            `(refresh ${sound.live.refresh}) as a fresh run's`);

    // The link opens the same moment, with the same picture and history.
    await page.keyboard.press('n');
    await page.keyboard.press('.');
    await held(page, scrubbed.seeks, sound.refreshes + 1);
    await page.click('#copy-link');
    await page.waitForFunction(() => window.tarmelin.link, {timeout: 5000});
    const shown = await canvasPicture(page);
    const link = await page.evaluate(() => window.tarmelin.link);
    const other = await context.newPage();
    await other.goto(link);
    await waitForState(other, ['waiting'], 60000);
    const opened = await look(other);
    const diff = differingBytes(shown, await canvasPicture(other));
    const linked = await look(page);
    check(
        diff === 0 && opened.refreshes === linked.refreshes && opened.history === linked.history &&
            /keys=r\d+:n/.test(link),
        `playback: the link ${link.replace(base, '')} opens refresh ${opened.refreshes}, ${
            diff} differing bytes`);
    await other.close();

    // ] doubles the speed, silent; [ halves it again.
    await page.keyboard.press(']');
    await page.waitForFunction(() => window.tarmelin.speed === 2, {timeout: 5000});
    await page.keyboard.press(' ');
    await sleep(500);
    await page.keyboard.press(' ');
    const fast = await held(page, scrubbed.seeks);
    await page.keyboard.press('[');
    await page.waitForFunction(() => window.tarmelin.speed === 1, {timeout: 5000});
    check(
        fast.refreshes > linked.refreshes && fast.audio.samples === linked.audio.samples,
        `playback: at 2x ${fast.refreshes - linked.refreshes} refreshes went by with ` +
            `${fast.audio.samples - linked.audio.samples} samples given`);

    // Home: power-on, and the first refresh shown.
    await page.keyboard.press('Home');
    await held(page, scrubbed.seeks + 1);
    await sameAsNative(page, 'Home to power-on');
  } finally {
    await context.close();
  }
}

// A test that throws (a wait that timed out) fails and the others go on.
async function guarded(name, test) {
  const t = performance.now();
  try {
    await test();
  } catch (e) {
    check(false, `${name}: ${e.message}`);
  }
  console.log(`     (${name}: ${((performance.now() - t) / 1000).toFixed(1)} s)`);
}

try {
  const only = options.only ? new RegExp(options.only) : null;
  for (const c of cases)
    if (!only || only.test(c.name)) await guarded(c.name, () => pictureCase(c));
  for (const c of soundCases) {
    if (!only || only.test('sound')) await guarded(`sound ${c.device}`, () => soundCase(c));
  }
  if (!only || only.test('live')) await guarded('live', liveRun);
  if (!only || only.test('again')) await guarded('play again', playAgain);
  if (!only || only.test('playback')) await guarded('playback', playback);
  if (!only || only.test('prompt')) await guarded('prompt', promptVisits);
  if (!only || only.test('options')) await guarded('options', badOption);
  for (const c of queryCases) {
    if (!only || only.test('options')) await guarded(`query ${c.name}`, () => queryCase(c));
  }
  for (const c of panelCases) {
    if (!only || only.test('panels')) await guarded(`panels ${c.name}`, () => panelCase(c));
  }
  if (!only || only.test('panels')) await guarded('panels keys', panelKeys);
  if (!only || only.test('panels')) await guarded('panels text', panelText);
  if (!only || only.test('panels')) await guarded('panels playback', panelPlayback);
  if (!only || only.test('offline')) await guarded('offline', offline);
  if (!only || only.test('embed')) await guarded('embed', embedded);
  if (!only || only.test('fullscreen')) await guarded('fullscreen', fullscreen);
  // Phone emulation and media features go through Chromium's own protocol.
  if (chromium && (!only || only.test('phone'))) await guarded('phone', phone);
  if (chromium && (!only || only.test('motion'))) await guarded('reduced motion', reducedMotion);
} finally {
  await browser.close();
  server.close();
}
console.log(`pictures and screenshots in ${shots}`);
console.log(
    `${engine}: the browser tests took ${((performance.now() - began) / 1000).toFixed(1)} s`);
if (failures.length) {
  console.log(`${failures.length} browser test(s) failed`);
  process.exit(1);
}
console.log('all browser tests passed');
