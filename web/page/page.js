// The page around the emulated PC: the picture in 4:3, sharp, on black; the
// keyboard to the emulated BIOS; the sound through our AudioWorklet; the
// device prompt's answer in the browser's storage; fullscreen; play again.
// window.tarmelin tells how the run stands (the browser tests read it).
'use strict';

(() => {
  const kStorageKey = 'tarmelin.intro.cfg';
  const kFrozen = -1;
  const kBadQuery = -2;
  const query = location.search;
  // ?fast= as the program reads it (it reads the whole query), once it is loaded.
  let fast = false;

  const state = (window.tarmelin = {
    state: 'loading',  // loading, waiting, running, frozen, ended, failed
    flips: 0,
    refreshes: 0,
    pictures: 0,
    runs: 0,  // runs begun (play again begins another)
    status: null,
    error: null,
    audio: { state: 'none', played: 0, peak: 0, maxPeak: 0, underruns: 0, dropped: 0,
             samples: 0, checksum: 2166136261 },
  });

  const stage = document.getElementById('stage');
  const area = document.getElementById('area');
  const view = document.getElementById('view');
  const screen = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const message = document.getElementById('message');
  const playAgain = document.getElementById('play-again');
  const screenContext = screen.getContext('2d');
  const viewContext = view.getContext('2d');
  let heightFactor = 1;

  // ---- picture ----
  // The largest 4:3 area in the stage; the picture stands heightFactor as
  // tall as that area, centred, cut off where it is taller. It is enlarged
  // by whole pixels to at least the area's device pixels, and the browser
  // scales that down smoothly.
  function present() {
    const dpr = window.devicePixelRatio || 1;
    let w = stage.clientWidth;
    let h = Math.floor((w * 3) / 4);
    if (h > stage.clientHeight) {
      h = stage.clientHeight;
      w = Math.floor((h * 4) / 3);
    }
    area.style.width = `${w}px`;
    area.style.height = `${h}px`;
    const ph = h * heightFactor;
    view.style.width = `${w}px`;
    view.style.height = `${ph}px`;
    view.style.top = `${(h - ph) / 2}px`;
    const kx = Math.max(1, Math.ceil((w * dpr) / screen.width));
    const ky = Math.max(1, Math.ceil((ph * dpr) / screen.height));
    if (view.width !== screen.width * kx || view.height !== screen.height * ky) {
      view.width = screen.width * kx;
      view.height = screen.height * ky;
    }
    viewContext.imageSmoothingEnabled = false;
    viewContext.drawImage(screen, 0, 0, view.width, view.height);
  }

  function draw(rgba, width, height, factor) {
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    screenContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    heightFactor = factor;
    ++state.pictures;
    present();
  }
  window.addEventListener('resize', present);
  document.addEventListener('fullscreenchange', present);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

  // ---- sound ----
  let output = null;      // the AudioWorkletNode once it is ready
  let pending = [];       // samples that came before it was
  let context = null;

  function startSound() {
    if (fast) return Promise.resolve();
    try {
      context = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
    } catch (e) {
      state.audio.state = 'unavailable';
      return Promise.resolve();
    }
    context.resume();
    return context.audioWorklet
      .addModule('audio_worklet.js')
      .then(() => {
        const node = new AudioWorkletNode(context, 'tarmelin-output', {
          numberOfInputs: 0,
          numberOfOutputs: 1,
          outputChannelCount: [2],
        });
        node.port.onmessage = (e) => {
          const a = state.audio;
          a.played = e.data.played;
          a.peak = e.data.peak;
          a.maxPeak = Math.max(a.maxPeak, e.data.peak);
          a.underruns = e.data.underruns;
          a.dropped = e.data.dropped;
          a.state = context.state;
        };
        node.connect(context.destination);
        output = node;
        for (const samples of pending) output.port.postMessage(samples, [samples.buffer]);
        pending = [];
        state.audio.state = context.state;
        context.onstatechange = () => (state.audio.state = context.state);
      })
      .catch((e) => {
        state.audio.state = 'unavailable';
        console.warn('no sound:', e);
      });
  }

  // Every sample the machine gave is counted into a checksum (FNV-1a over the
  // 16-bit values), paced or not; under ?fast nothing is played.
  function audio(samples) {
    const a = state.audio;
    let h = a.checksum;
    for (let i = 0; i < samples.length; ++i) {
      h = Math.imul(h ^ (samples[i] & 0xffff), 16777619) >>> 0;
    }
    a.checksum = h;
    a.samples += samples.length;
    if (fast) return;
    const f = new Float32Array(samples.length);
    for (let i = 0; i < samples.length; ++i) f[i] = samples[i] / 32768;
    if (output) {
      output.port.postMessage(f, [f.buffer]);
    } else if (context) {
      pending.push(f);
    }
  }

  // ---- start ----
  let started = false;
  let startWaiter = null;
  function waitForStart() {
    if (started) return Promise.resolve();
    state.state = 'waiting';
    overlay.hidden = false;
    return new Promise((resolve) => (startWaiter = resolve));
  }
  function start() {
    if (started || !startWaiter) return;
    started = true;
    overlay.hidden = true;
    state.state = 'running';
    const resolve = startWaiter;
    startWaiter = null;
    startSound().then(resolve);
  }
  stage.addEventListener('click', start);

  // ---- keys ----
  const kNames = {
    Escape: 'esc', Enter: 'enter', Backspace: 'backspace', Tab: 'tab',
    ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right',
    F1: 'f1', F2: 'f2', F3: 'f3', F4: 'f4', F5: 'f5', F6: 'f6', F7: 'f7', F8: 'f8', F9: 'f9',
    F10: 'f10',
  };
  const keys = [];
  function keyName(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return null;
    if (kNames[e.key]) return kNames[e.key];
    if (e.key.length === 1 && e.key >= ' ' && e.key <= '~') return e.key;
    return null;
  }
  window.addEventListener('keydown', (e) => {
    if ((e.altKey && e.key === 'Enter') || e.key === 'F11') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (startWaiter) {
      e.preventDefault();
      start();
      return;
    }
    if (state.state !== 'running') return;
    const name = keyName(e);
    if (name === null) return;
    e.preventDefault();
    keys.push(name);
  });

  // ---- the device prompt's answer ----
  function storedDevice() {
    try {
      const v = window.localStorage.getItem(kStorageKey);
      return v !== null && /^[0-4]$/.test(v) ? Number(v) : -1;
    } catch (e) {
      return -1;
    }
  }
  function storeDevice(device) {
    try {
      window.localStorage.setItem(kStorageKey, String(device));
    } catch (e) {
      console.warn('the sound choice cannot be kept:', e);
    }
  }
  document.getElementById('choose-sound').addEventListener('click', (e) => {
    e.preventDefault();
    try {
      window.localStorage.removeItem(kStorageKey);
    } catch (err) {}
    location.reload();
  });

  // ---- the run ----
  const page = {
    draw,
    audio,
    waitForStart,
    storedDevice,
    storeDevice,
    takeKey: () => (keys.length ? keys.shift() : null),
    progress: (flips, refreshes) => {
      state.flips = flips;
      state.refreshes = refreshes;
    },
  };

  function fail(text) {
    state.state = 'failed';
    state.error = text;
    message.textContent = text;
  }

  let module = null;
  async function run() {
    playAgain.hidden = true;
    ++state.runs;
    state.audio.samples = 0;
    state.audio.checksum = 2166136261;
    keys.length = 0;
    state.state = started || fast ? 'running' : 'loading';
    const error = module._malloc(512);
    const status = await module.ccall('tarmelin_run', 'number', ['string', 'number', 'number'],
                                      [query, error, 512], { async: true });
    if (status === kBadQuery) {
      fail(module.UTF8ToString(error));
    } else if (status === kFrozen) {
      state.state = 'frozen';
    } else {
      state.status = status;
      state.state = 'ended';
      playAgain.hidden = false;
    }
  }
  playAgain.addEventListener('click', () => run());

  createTarmelin({ page, printErr: (text) => console.warn(text) })
    .then((m) => {
      module = m;
      fast = module.ccall('tarmelin_fast_refreshes', 'number', ['string'], [query]) > 0;
      return run();
    })
    .catch((e) => fail(`the page failed: ${e}`));
})();
