// The page around the emulated PC: the picture in 4:3, sharp, on black; the
// keyboard and the keys for a finger to the emulated BIOS; the playback's
// keys and buttons, its scrubber with the chapters, a link to the moment
// shown; the sound through our AudioWorklet; the device prompt's answer in
// the browser's storage; fullscreen; a pause while the tab is hidden; play
// again; the machine panels (panels.js) opened by the "Machine" button and
// the i key.
// window.tarmelin tells how the run stands (the browser tests read it).
'use strict';

(() => {
  const kStorageKey = 'tarmelin.intro.cfg';
  const kFrozen = -1;
  const kBadQuery = -2;
  const query = location.search;
  // ?fast= as the program reads it (it reads the whole query), once it is loaded.
  let fast = false;
  // The page's own layout, read before the program is loaded.
  const embed = new URLSearchParams(query).get('embed') === '1';
  const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)').matches;

  const state = (window.tarmelin = {
    state: 'loading',  // loading, waiting, running, frozen, ended, failed
    flips: 0,
    refreshes: 0,
    pictures: 0,
    firstPictureMs: null,  // when the first picture was drawn, from the page's start
    runs: 0,               // runs begun (play again begins another)
    prompting: false,      // the device prompt waits for its answer
    hidden: false,         // the tab is hidden: the run is paused
    pauses: 0,             // pauses for a hidden tab
    keysSent: 0,           // keys handed to the program
    status: null,
    error: null,
    emulatedMs: 0,  // the emulated time
    // The playback: paused on a refresh, its speed, the seeks that went
    // live (and how long the last took, from its key or button to its
    // picture), the run's chapters and the one shown, the input history and
    // the device answered at power-on (-1: the prompt asked), the last link.
    paused: false,
    speed: 1,
    seeks: 0,
    lastSeekMs: null,
    live: null,  // where the live stretch began: refresh, flips, firstSample
    chapters: [],
    chaptersUntil: 0,
    chapter: '',
    history: '',
    device: -1,
    link: null,
    // The page's memory for the emulated PC's side at the last pause: the
    // wasm memory, the heap in use, and what the ring of recent pictures
    // holds of it (bytes).
    memory: {total: 0, inUse: 0, ring: 0},
    // The samples given since the live stretch began (a seek begins one).
    audio: {
      state: 'none',
      played: 0,
      peak: 0,
      maxPeak: 0,
      underruns: 0,
      dropped: 0,
      samples: 0,
      checksum: 2166136261,
      firstSample: 0
    },
  });

  const stage = document.getElementById('stage');
  const area = document.getElementById('area');
  const view = document.getElementById('view');
  const screen = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const message = document.getElementById('message');
  const playAgain = document.getElementById('play-again');
  const player = document.getElementById('player');
  const keyRow = document.getElementById('keys');
  const promptKeys = document.getElementById('prompt-keys');
  const panels = window.tarmelinPanels;
  state.panels = panels.state;
  const playbackRow = document.getElementById('playback');
  const scrubber = document.getElementById('scrubber');
  const marks = document.getElementById('marks');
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
    if (state.firstPictureMs === null) state.firstPictureMs = performance.now();
    present();
  }
  new ResizeObserver(present).observe(stage);

  // ---- the keys for a finger ----
  // Shown where a touch is seen, in an embedded page, and in fullscreen when
  // ESC cannot reach the show; the prompt's answers only while it waits.
  let touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  let escLocked = false;  // in fullscreen, ESC comes to the page
  function showKeys() {
    document.body.classList.toggle('touch', touch);
    document.body.classList.toggle('embed', embed);
    const fullscreen = !!document.fullscreenElement;
    keyRow.hidden = !(touch || embed || (fullscreen && !escLocked));
    promptKeys.hidden = !state.prompting;
  }
  window.addEventListener('touchstart', () => {
    if (touch) return;
    touch = true;
    showKeys();
  }, {passive: true});
  playbackRow.addEventListener('click', (e) => {
    const button = e.target.closest('button[data-command]');
    if (!button) return;
    button.blur();
    if (startWaiter) {
      if (!reducedMotion) start();
      return;
    }
    sendCommand(button.dataset.command);
  });
  keyRow.addEventListener('click', (e) => {
    const button = e.target.closest('button[data-key]');
    if (!button) return;
    button.blur();
    if (startWaiter) {
      if (!reducedMotion) start();
      return;
    }
    sendKey(button.dataset.key);
  });
  // Embedded, the bar's buttons and lines join the keys: one row in all.
  if (embed) {
    const row = document.getElementById('show-keys');
    for (const id of ['fullscreen', 'play-again', 'notice', 'message'])
      row.appendChild(document.getElementById(id));
  }
  function setPrompting(prompting) {
    state.prompting = prompting;
    showKeys();
  }
  showKeys();

  // ---- fullscreen ----
  // The player (picture and keys) fills the screen. ESC would leave it: where
  // the browser lets the page keep ESC (keyboard lock) it reaches the show,
  // and elsewhere the page says so and offers the finale as a button.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (player.requestFullscreen) {
      player.requestFullscreen().catch(() => {});
    }
  }
  document.addEventListener('fullscreenchange', () => {
    const lock = navigator.keyboard && navigator.keyboard.lock;
    escLocked = false;
    if (!document.fullscreenElement) {
      if (lock) navigator.keyboard.unlock();
      notice('');
      showKeys();
      return;
    }
    const told = () => {
      state.escLocked = escLocked;
      notice(
          escLocked ? 'fullscreen: ESC goes to the show; hold ESC to leave fullscreen' :
                      'fullscreen: ESC leaves fullscreen; the finale is the "ESC finale" button');
      showKeys();
    };
    if (!lock) {
      told();
      return;
    }
    navigator.keyboard.lock(['Escape'])
        .then(() => (escLocked = true), () => (escLocked = false))
        .then(told);
  });
  document.getElementById('machine').addEventListener('click', (e) => {
    e.currentTarget.blur();
    togglePanels();
  });
  document.getElementById('fullscreen').addEventListener('click', (e) => {
    e.currentTarget.blur();
    toggleFullscreen();
  });

  // ---- sound ----
  let output = null;  // the AudioWorkletNode once it is ready
  let pending = [];   // samples that came before it was
  let context = null;

  function startSound() {
    if (fast) return Promise.resolve();
    try {
      context = new AudioContext({sampleRate: 48000, latencyHint: 'interactive'});
    } catch (e) {
      state.audio.state = 'unavailable';
      return Promise.resolve();
    }
    context.resume();
    return context.audioWorklet.addModule('audio_worklet.js')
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

  // A pause or a seek: what is queued for the output is dropped.
  function soundBreak() {
    pending = [];
    if (output) output.port.postMessage('break');
  }

  // ---- start ----
  let started = false;
  let startWaiter = null;
  // The overlay tells that the show has flashing light. Where the device asks
  // for reduced motion, only its start button starts the show.
  const startButton = document.getElementById('start');
  if (reducedMotion) {
    document.getElementById('start-line').hidden = true;
    document.getElementById('motion-line').hidden = false;
    startButton.hidden = false;
    overlay.style.cursor = 'auto';
  }
  // The overlay is offered first; a click or key given while the run looks
  // for its chapters waits in the browser's queue and starts the show then.
  let startPromise = null;
  function offerStart() {
    if (started || startPromise) return;
    state.state = 'waiting';
    overlay.hidden = false;
    if (reducedMotion) startButton.focus();
    startPromise = new Promise((resolve) => (startWaiter = resolve));
  }
  function waitForStart() {
    if (started) return Promise.resolve();
    offerStart();
    const waiting = startPromise;
    startPromise = null;
    return waiting;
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
  stage.addEventListener('click', (e) => {
    if (!reducedMotion || e.target === startButton) start();
  });

  // ---- keys ----
  const kNames = {
    Escape: 'esc',
    Enter: 'enter',
    Backspace: 'backspace',
    Tab: 'tab',
    ArrowUp: 'up',
    ArrowDown: 'down',
    ArrowLeft: 'left',
    ArrowRight: 'right',
    F1: 'f1',
    F2: 'f2',
    F3: 'f3',
    F4: 'f4',
    F5: 'f5',
    F6: 'f6',
    F7: 'f7',
    F8: 'f8',
    F9: 'f9',
    F10: 'f10',
  };
  const keys = [];
  function keyName(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return null;
    if (kNames[e.key]) return kNames[e.key];
    if (e.key.length === 1 && e.key >= ' ' && e.key <= '~') return e.key;
    return null;
  }
  // Keys from the keyboard and from the buttons take the same way.
  function sendKey(name) {
    if (state.state !== 'running') return;
    keys.push(name);
    ++state.keysSent;
    wakeRun();
  }
  // The playback's keys are the page's own: they never reach the BIOS.
  function playbackCommand(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return null;
    // Shift with . and , as the character typed (> and < on most layouts),
    // or as the key where the layout types something else.
    const byKey = {'.': 'step', ',': 'back', '>': 'next-flip', '<': 'previous-flip'}[e.key];
    if (byKey) return byKey;
    if (e.code === 'Period') return e.shiftKey ? 'next-flip' : 'step';
    if (e.code === 'Comma') return e.shiftKey ? 'previous-flip' : 'back';
    if (e.shiftKey) return null;
    return {
      ' ': 'pause',
      ArrowLeft: 'back-5s',
      ArrowRight: 'ahead-5s',
      PageUp: 'previous-chapter',
      PageDown: 'next-chapter',
      Home: 'home',
      '[': 'slower',
      ']': 'faster'
    }[e.key] ||
        null;
  }
  // Keys that would move the page; they never do.
  const kScrolling = new Set([
    ' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'End'
  ]);
  window.addEventListener('keydown', (e) => {
    if ((e.altKey && e.key === 'Enter') || e.key === 'F11') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (kScrolling.has(e.key)) e.preventDefault();
    // The page's own key, never the program's.
    if (e.key === 'i' && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      togglePanels();
      return;
    }
    if (startWaiter) {
      if (reducedMotion) return;  // only the start button starts
      e.preventDefault();
      start();
      return;
    }
    if (state.state !== 'running') return;
    const command = playbackCommand(e);
    if (command !== null) {
      e.preventDefault();
      sendCommand(command);
      return;
    }
    const name = keyName(e);
    if (name === null) return;
    e.preventDefault();
    sendKey(name);
  });
  window.addEventListener('keyup', (e) => {
    if (kScrolling.has(e.key)) e.preventDefault();
  });

  // ---- the device prompt's answer ----
  function storedDevice() {
    try {
      const v = window.localStorage.getItem(kStorageKey);
      if (v !== null && /^[0-4]$/.test(v)) return Number(v);
    } catch (e) {
    }
    setPrompting(true);
    return -1;
  }
  function storeDevice(device) {
    setPrompting(false);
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
    } catch (err) {
    }
    location.reload();
  });

  // ---- a hidden tab ----
  // While the tab is hidden the run waits at its next pause point and the
  // sound stops where it is; shown again, both go on from there. sleep()
  // gives how much later than asked it ended, for the run's clock to skip.
  let showWaiters = [];
  const isHidden = () => document.visibilityState === 'hidden';
  document.addEventListener('visibilitychange', () => {
    state.hidden = isHidden();
    if (state.hidden) {
      ++state.pauses;
      if (context) context.suspend();
    } else {
      // The run goes on once the sound does, so that what it makes meanwhile
      // does not pile up ahead of the output.
      const goOn = () => {
        const waiters = showWaiters;
        showWaiters = [];
        for (const resolve of waiters) resolve();
      };
      if (context) {
        context.resume().then(goOn, goOn);
      } else {
        goOn();
      }
    }
  });
  async function sleep(ms) {
    const due = performance.now() + ms;
    await new Promise((resolve) => setTimeout(resolve, ms));
    if (!isHidden()) return 0;
    await new Promise((resolve) => showWaiters.push(resolve));
    return Math.max(0, performance.now() - due);
  }

  // ---- the playback ----
  // Commands from the playback's keys, its buttons and the scrubber go to
  // the run, which takes them at its next refresh (or at once when paused).
  const commands = [];
  let runWaiters = [];
  let seekAskedMs = null;  // when the last command that may seek was given
  function wakeRun() {
    const waiters = runWaiters;
    runWaiters = [];
    for (const resolve of waiters) resolve();
  }
  function sendCommand(command) {
    if (state.state !== 'running') return;
    if (command !== 'pause' && command !== 'step' && command !== 'next-flip' &&
        command !== 'slower' && command !== 'faster') {
      seekAskedMs = performance.now();
    }
    commands.push(command);
    wakeRun();
  }
  function waitForCommand() {
    if (commands.length || keys.length) return Promise.resolve();
    return new Promise((resolve) => runWaiters.push(resolve));
  }
  // A run held on a refresh wakes to hand the panels, just opened, its view.
  function togglePanels() {
    panels.toggle();
    wakeRun();
  }
  // The scrubber spans power-on to where the chapters were looked for (the
  // show never ends by itself), or to the refresh shown when that is further.
  let scrubbing = false;
  function scrubEnd() {
    return Math.max(state.chaptersUntil, state.refreshes, 1);
  }
  function clock(ms) {
    const whole = Math.max(0, Math.floor(ms));
    const minutes = Math.floor(whole / 60000);
    const seconds = Math.floor(whole / 1000) % 60;
    return `${minutes}:${String(seconds).padStart(2, '0')}.${
        String(whole % 1000).padStart(3, '0')}`;
  }
  function showMoment() {
    if (!scrubbing) {
      const end = scrubEnd();
      if (Number(scrubber.max) !== end) {
        scrubber.max = String(end);
        showChapters();
      }
      scrubber.value = String(state.refreshes);
    }
    document.getElementById('chapter-name').textContent = state.chapter;
    document.getElementById('moment').textContent =
        `refresh ${state.refreshes} · flip ${state.flips} · ${clock(state.emulatedMs)}`;
  }
  function showChapters() {
    const end = scrubEnd();
    marks.replaceChildren(...state.chapters.map((c) => {
      const mark = document.createElement('span');
      mark.style.left = `${(100 * c.refresh) / end}%`;
      mark.title = c.name;
      return mark;
    }));
  }
  function showPlayback() {
    const pause = document.getElementById('pause');
    pause.textContent = state.paused ? '▶' : '❚❚';
    pause.title = state.paused ? 'play (Space)' : 'pause (Space)';
    document.getElementById('speed').textContent = state.speed === 1 ?
        '' :
        `${state.speed < 1 ? `1/${1 / state.speed}` : state.speed}× (muted)`;
  }
  scrubber.addEventListener('input', () => {
    scrubbing = true;
    const r = Number(scrubber.value);
    const c = state.chapters.filter((x) => x.refresh <= r).pop();
    document.getElementById('chapter-name').textContent = c ? c.name : '';
    document.getElementById('moment').textContent = `to refresh ${r}`;
  });
  scrubber.addEventListener('change', () => {
    scrubbing = false;
    sendCommand(`seek r${scrubber.value}`);
  });
  // ?at=rN with the input history (and the device answered, when the run
  // found one at power-on) opens this very moment again.
  function momentLink() {
    const encode = (v) => encodeURIComponent(v).replace(/%3A/g, ':').replace(/%2C/g, ',');
    const parts = [];
    if (state.device >= 0) parts.push(`device=${state.device}`);
    if (state.history) parts.push(`keys=${encode(state.history)}`);
    parts.push(`at=r${state.refreshes}`);
    if (embed) parts.push('embed=1');
    return `${location.origin}${location.pathname}?${parts.join('&')}`;
  }
  document.getElementById('copy-link').addEventListener('click', (e) => {
    e.currentTarget.blur();
    const link = momentLink();
    state.link = link;
    const told = () => notice(`link to refresh ${state.refreshes} copied`);
    const shown = () => notice(link);
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(told, shown);
    } else {
      shown();
    }
  });

  // ---- the run ----
  const page = {
    draw,
    audio,
    offerStart,
    waitForStart,
    sleep,
    storedDevice,
    storeDevice,
    takeKey: () => (keys.length ? keys.shift() : null),
    takeCommand: () => (commands.length ? commands.shift() : null),
    waitForCommand,
    soundBreak,
    panelsOpen: panels.isOpen,
    panels: panels.show,
    progress: (flips, refreshes, emulatedMs) => {
      state.flips = flips;
      state.refreshes = refreshes;
      state.emulatedMs = emulatedMs;
      showMoment();
    },
    live: (refresh, flips, firstSample, afterSeek) => {
      const a = state.audio;
      a.samples = 0;
      a.checksum = 2166136261;
      a.firstSample = firstSample;
      state.live = {refresh, flips, firstSample};
      if (afterSeek) {
        ++state.seeks;
        if (seekAskedMs !== null) state.lastSeekMs = performance.now() - seekAskedMs;
      }
      seekAskedMs = null;
    },
    playback: (paused, speed) => {
      state.paused = paused;
      state.speed = speed;
      showPlayback();
    },
    memory: (total, inUse, ring) => {
      state.memory = {total, inUse, ring};
    },
    chapters: (text) => {
      const lines = text.split('\n').filter((l) => l);
      state.chaptersUntil = Number(lines.shift());
      state.chapters = lines.map((l) => {
        const [refresh, flip, ...name] = l.split(' ');
        return {refresh: Number(refresh), flip: Number(flip), name: name.join(' ')};
      });
      showChapters();
    },
    chapter: (name) => {
      state.chapter = name;
      showMoment();
    },
    history: (keysText, device) => {
      state.history = keysText;
      state.device = device;
    },
  };

  // A line of the page's own on the bar (not an error).
  // In fullscreen, where the bar is not seen, it stands over the picture for
  // a few seconds.
  let tellTimer = 0;
  function notice(text) {
    document.getElementById('notice').textContent = text;
    const tell = document.getElementById('tell');
    tell.textContent = text;
    tell.hidden = !text || !document.fullscreenElement;
    clearTimeout(tellTimer);
    tellTimer = setTimeout(() => (tell.hidden = true), 6000);
  }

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
    commands.length = 0;
    state.seeks = 0;
    state.paused = false;
    state.speed = 1;
    state.state = started || fast ? 'running' : 'loading';
    const error = module._malloc(512);
    const status = await module.ccall(
        'tarmelin_run', 'number', ['string', 'number', 'number'], [query, error, 512],
        {async: true});
    if (status === kBadQuery) {
      fail(module.UTF8ToString(error));
    } else if (status === kFrozen) {
      state.state = 'frozen';
      state.paused = false;
    } else {
      state.status = status;
      state.state = 'ended';
      playAgain.hidden = false;
      setPrompting(false);
    }
  }
  playAgain.addEventListener('click', () => run());

  // The site kept for visits without the network (served over http(s) only).
  state.offline = 'none';  // none, installing, ready, unavailable
  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    state.offline = 'installing';
    navigator.serviceWorker.register('service_worker.js')
        .then(() => navigator.serviceWorker.ready)
        .then(() => (state.offline = 'ready'))
        .catch((e) => {
          state.offline = 'unavailable';
          console.warn('the page cannot be kept for offline visits:', e);
        });
  }

  createTarmelin({page, printErr: (text) => console.warn(text)})
      .then((m) => {
        module = m;
        fast = module.ccall('tarmelin_fast_refreshes', 'number', ['string'], [query]) > 0;
        return run();
      })
      .catch((e) => fail(`the page failed: ${e}`));
})();
