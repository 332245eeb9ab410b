// What the browser tests and the benchmark share: the site served on
// 127.0.0.1, headless Chromium or Firefox, waiting for the page's state.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const kTypes = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// A static server for `site` on a free port of 127.0.0.1. While
// `server.offline` is set it drops every connection, as a lost network would.
export function serveSite(site) {
  const root = path.resolve(site);
  const server = http.createServer((req, res) => {
    if (server.offline) {
      req.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name.endsWith('/') ? `${name}index.html` : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'text/plain'});
    fs.createReadStream(file).pipe(res);
  });
  server.offline = false;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function chromiumPath() {
  for (const p of [process.env.CHROMIUM, '/usr/lib/chromium/chromium', '/usr/bin/chromium']) {
    if (p && fs.existsSync(p)) return p;
  }
  throw new Error('no chromium found (apt-get install chromium)');
}

export function firefoxPath() {
  for (const p
           of [process.env.FIREFOX, '/usr/lib/firefox-esr/firefox-esr', '/usr/bin/firefox-esr']) {
    if (p && fs.existsSync(p)) return p;
  }
  throw new Error('no firefox-esr found (apt-get install firefox-esr)');
}

// A headless browser ('chromium' or 'firefox', which puppeteer drives over
// WebDriver BiDi) with a fresh profile, kept off the network (Chromium), sound
// allowed without a gesture. Firefox's profile is puppeteer's own.
export function launchBrowser(profile, engine = 'chromium') {
  if (engine === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: firefoxPath(),
      headless: true,
      // A machine without a sound device leaves an AudioContext suspended
      // unless Firefox plays into its mock output.
      extraPrefsFirefox: {
        'media.autoplay.default': 0,
        'media.autoplay.block-webaudio': false,
        'media.cubeb.force_mock_context': true,
        'app.update.enabled': false,
        'browser.shell.checkDefaultBrowser': false
      },
    });
  }
  const args = [
    '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--autoplay-policy=no-user-gesture-required'
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: chromiumPath(), headless: true, args});
}

// Waits until window.tarmelin.state is one of `states`; gives the state.
export async function waitForState(page, states, timeoutMs) {
  await page.waitForFunction(
      (s) => window.tarmelin && s.includes(window.tarmelin.state),
      {timeout: timeoutMs, polling: 50}, states);
  return page.evaluate(() => window.tarmelin.state);
}
