// The machine panels beside the picture: the palette, both video pages (or
// the text screen), the registers and the timer, the music. The run hands
// them its view at each refresh shown while they are open (web/page_view.h)
// and they draw it at once, so they follow whatever the run does; closed,
// the run gathers nothing.
'use strict';

window.tarmelinPanels = (() => {
  const kStorageKey = 'tarmelin.panels';
  const kSwatch = 16;  // CSS pixels a palette entry
  const kPageWidth = 320;
  const kPageHeight = 200;
  // The 16 colours of the text screen: the attribute controller's palette of
  // mode 3, as DAC entries.
  const kTextColours = [0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63];
  const kNotes = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];

  const root = document.getElementById('panels');
  const el = (tag, props = {}, ...children) => {
    const e = Object.assign(document.createElement(tag), props);
    for (const c of children) e.append(c);
    return e;
  };
  const section = (title, ...children) =>
      el('section', {}, el('h2', {textContent: title}), ...children);

  // ---- the parts ----
  const palette = el('canvas', {
    id: 'panel-palette',
    width: 16 * kSwatch,
    height: 16 * kSwatch,
    title: 'the DAC: entries written in the last refresh are marked'
  });
  const entry = el('div', {id: 'panel-entry', textContent: 'point at an entry'});
  const pageFigures = [0, 1].map((n) => {
    const canvas = el('canvas', {id: `panel-page-${n}`, width: kPageWidth, height: kPageHeight});
    const caption = el('figcaption');
    return {
      figure: el('figure', {}, canvas, caption),
      canvas,
      caption,
      context: canvas.getContext('2d'),
      image: new ImageData(kPageWidth, kPageHeight)
    };
  });
  const textScreen = el('pre', {id: 'panel-text', hidden: true});
  const registers = el('table', {id: 'panel-registers'});
  const musicHead = el('div', {id: 'panel-music-head'});
  const musicRows = el('pre', {id: 'panel-music-rows'});
  const trace = el('canvas', {
    id: 'panel-trace',
    width: kPageWidth,
    height: 48,
    title: 'the last samples the sound device gave (48 kHz)'
  });
  root.append(
      section('palette', palette, entry),
      section('video pages', ...pageFigures.map((p) => p.figure), textScreen),
      section('registers and timer', registers), section('music', musicHead, musicRows, trace));
  const paletteContext = palette.getContext('2d');
  const traceContext = trace.getContext('2d');

  // The last view and its trace (a copy), for a look from the console.
  const state = {open: false, shown: 0, view: null, trace: new Int16Array(0)};
  const dac = new Uint8Array(768);
  const lut = new Uint32Array(256);  // the DAC as RGBA words
  let pointed = -1;
  let written = new Set();
  let lastText = '';

  const to8 = (v) => ((v & 63) << 2) | ((v & 63) >> 4);
  const hex = (v, digits) => v.toString(16).toUpperCase().padStart(digits, '0');
  const rgb = (i) => `rgb(${to8(dac[i * 3])}, ${to8(dac[i * 3 + 1])}, ${to8(dac[i * 3 + 2])})`;

  // ---- the palette ----
  const paletteImage = new ImageData(16 * kSwatch, 16 * kSwatch);
  const palettePixels = new Uint32Array(paletteImage.data.buffer);
  function drawPalette() {
    const width = 16 * kSwatch;
    for (let i = 0; i < 256; ++i) {
      const x = (i % 16) * kSwatch;
      const y = Math.floor(i / 16) * kSwatch;
      for (let dy = 0; dy < kSwatch; ++dy) {
        const at = (y + dy) * width + x;
        palettePixels.fill(lut[i], at, at + kSwatch);
      }
      if (written.has(i)) {
        // A corner in the colour that stands out against the entry.
        const light =
            to8(dac[i * 3]) * 0.3 + to8(dac[i * 3 + 1]) * 0.59 + to8(dac[i * 3 + 2]) * 0.11 > 128;
        const mark = light ? 0xff000000 : 0xffffffff;
        for (let dy = 0; dy < 6; ++dy) {
          const at = (y + dy) * width + x;
          palettePixels.fill(mark, at, at + 6 - dy);
        }
      }
    }
    paletteContext.putImageData(paletteImage, 0, 0);
    if (pointed >= 0) {
      paletteContext.strokeStyle = '#ff0';
      paletteContext.lineWidth = 2;
      paletteContext.strokeRect(
          (pointed % 16) * kSwatch + 1, Math.floor(pointed / 16) * kSwatch + 1, kSwatch - 2,
          kSwatch - 2);
    }
    tellEntry();
  }
  function tellEntry() {
    if (pointed < 0) return;
    const [r, g, b] = [dac[pointed * 3], dac[pointed * 3 + 1], dac[pointed * 3 + 2]];
    entry.textContent = `entry ${pointed} (${hex(pointed, 2)}h): ${r} ${g} ${b}` +
        (written.has(pointed) ? ', written in the last refresh' : '');
  }
  function point(e) {
    const box = palette.getBoundingClientRect();
    const column = Math.floor(((e.clientX - box.left) / box.width) * 16);
    const row = Math.floor(((e.clientY - box.top) / box.height) * 16);
    if (column < 0 || column > 15 || row < 0 || row > 15) return;
    pointed = row * 16 + column;
    drawPalette();
  }
  palette.addEventListener('pointermove', point);
  palette.addEventListener('pointerdown', point);

  // ---- the pages, or the text screen ----
  function drawPages(view, window) {
    for (let n = 0; n < 2; ++n) {
      const p = pageFigures[n];
      const offset = view.pages[n];
      const out = new Uint32Array(p.image.data.buffer);
      const end = Math.min(kPageWidth * kPageHeight, window.length - offset);
      for (let i = 0; i < end; ++i) out[i] = lut[window[offset + i]];
      p.context.putImageData(p.image, 0, 0);
      // The show draws each picture on the page not shown, then flips.
      const shown = offset === view.shownOffset;
      p.figure.classList.toggle('shown', shown);
      p.caption.textContent = `page ${n} at ${hex(0xa0000 + offset, 5)}h: ${
          shown ? 'shown' : 'hidden, the next picture'}`;
    }
  }
  function drawText(view, attributes) {
    const colours = kTextColours.map(rgb);
    const key = view.text.join('\n') + Array.from(attributes).join() + colours.join();
    if (key === lastText) return;
    lastText = key;
    const escape = (c) => (c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : c);
    let html = '';
    for (let row = 0; row < 25; ++row) {
      const chars = Array.from(view.text[row] || '');
      let run = -1;
      for (let column = 0; column < 80; ++column) {
        const a = attributes[row * 80 + column];
        if (a !== run) {
          if (run >= 0) html += '</span>';
          html += `<span style="color:${colours[a & 15]};background:${colours[a >> 4]}">`;
          run = a;
        }
        html += escape(chars[column] || ' ');
      }
      html += '</span>\n';
    }
    textScreen.innerHTML = html;
  }

  // ---- the registers and the timer ----
  function row(name, value) {
    return `<tr><th>${name}</th><td>${value}</td></tr>`;
  }
  function drawRegisters(v) {
    const mode = v.videoMode === 0x13 ? '13h, 320x200 in 256 colours' :
        v.textMode                    ? `${hex(v.videoMode, 2)}h, text 80x25` :
                                        `${hex(v.videoMode, 2)}h`;
    const music = v.music;
    registers.innerHTML = row('refresh', `${v.refresh}, ${(v.timeMs / 1000).toFixed(3)} s`) +
        row('flip', `${v.flips}${v.chapter ? `: ${v.chapter}` : ''}`) + row('video mode', mode) +
        row('start address', `${hex(v.startAddress, 4)}h (window offset ${v.shownOffset})`) +
        row('misc output', `${hex(v.misc, 2)}h: ${v.sync}`) +
        row('DAC index',
            `write ${v.dacWriteIndex}, read ${v.dacReadIndex}; ${
                v.written.length} written last refresh`) +
        row('PIT channel 0',
            `divisor ${v.pitDivisor} (mode ${v.pitMode}), ${v.pitRateHz.toFixed(3)} Hz`) +
        row('IRQ0 / INT 1Ch', `${v.irq0} / ${v.int1c}`) + row('BIOS ticks', `${v.biosTicks}`) +
        row('sound',
            v.device ? `${v.device}, mixing at ${v.mixingRateHz.toFixed(3)} Hz` :
                       'no samples last refresh') +
        row('music',
            !v.running ? 'the program has ended' :
                         `${music.available ? (music.playing ? 'playing' : 'stopped') : 'none'}, ` +
                    `rate ${music.rateHz} Hz, volume ${music.volume}`);
  }

  // ---- the music ----
  function note(n) {
    if (n === 0) return '...';
    if (n > 127) return '===';  // key off
    return kNotes[(n - 1) % 12] + Math.floor((n - 1) / 12);
  }
  function cell(c) {
    const [n, instrument, volume, effect, parameter] = c;
    const ins = instrument ? hex(instrument, 2) : '..';
    const fx = effect || parameter ? (effect < 16 ? hex(effect, 1) : '?') + hex(parameter, 2) :
        volume                     ? `v${hex(volume - 1, 2)}` :
                                     '...';
    return `${note(n)} ${ins} ${fx}`;
  }
  function drawMusic(v) {
    const m = v.music.module;
    if (!m) {
      musicHead.textContent = !v.running ? 'the program has ended' :
          v.music.available              ? 'the module has not started' :
                                           'no music';
      musicRows.textContent = '';
      return;
    }
    musicHead.textContent = `order ${m.order}, pattern ${m.pattern}, row ${m.row} of ${m.rows}, ` +
        `speed ${m.speed}, tempo ${m.tempoBpm}`;
    let html = '';
    for (const line of m.lines) {
      const text = `${String(line.row).padStart(2, '0')} ${line.cells.map(cell).join('  ')}`;
      html += line.row === m.row ? `<b>${text}</b>\n` : `${text}\n`;
    }
    // What each channel plays now: note, instrument, volume (0..64).
    const now = m.channels.map(
        (c) => (c.note < 0 ? '...' : kNotes[c.note % 12] + Math.floor(c.note / 12)) +
            ` ${c.instrument < 0 ? '..' : hex(c.instrument + 1, 2)} ` +
            String(c.volume).padStart(3, ' '));
    html += `<i>now ${now.join(' ')}</i>\n`;
    musicRows.innerHTML = html;
  }
  function drawTrace(samples) {
    const w = trace.width;
    const h = trace.height;
    traceContext.fillStyle = '#111';
    traceContext.fillRect(0, 0, w, h);
    traceContext.fillStyle = '#6c6';
    if (!samples.length) return;
    for (let x = 0; x < w; ++x) {
      const from = Math.floor((x * samples.length) / w);
      const to = Math.max(from + 1, Math.floor(((x + 1) * samples.length) / w));
      let lo = 32767;
      let hi = -32768;
      for (let i = from; i < to; ++i) {
        lo = Math.min(lo, samples[i]);
        hi = Math.max(hi, samples[i]);
      }
      const top = Math.floor(((32767 - hi) * (h - 1)) / 65535);
      const bottom = Math.ceil(((32767 - lo) * (h - 1)) / 65535);
      traceContext.fillRect(x, top, 1, bottom - top + 1);
    }
  }

  // ---- the view of a refresh ----
  // `data`: the view (JSON), the DAC, the video window, the text screen's
  // attributes and the last samples, all valid only during this call.
  function show(data) {
    const v = data.view;
    dac.set(data.dac);
    for (let i = 0; i < 256; ++i) {
      lut[i] =
          (0xff << 24) | (to8(dac[i * 3 + 2]) << 16) | (to8(dac[i * 3 + 1]) << 8) | to8(dac[i * 3]);
    }
    written = new Set(v.written);
    drawPalette();
    const text = v.textMode && v.text;
    for (const p of pageFigures) p.figure.hidden = !!text;
    textScreen.hidden = !text;
    if (text) {
      drawText(v, data.attributes);
    } else {
      drawPages(v, data.window);
    }
    drawRegisters(v);
    drawMusic(v);
    drawTrace(data.trace);
    state.view = v;
    state.trace = data.trace.slice();
    ++state.shown;
  }

  // ---- open and closed ----
  function setOpen(open) {
    state.open = open;
    root.hidden = !open;
    document.body.classList.toggle('panels-open', open);
    document.getElementById('machine').setAttribute('aria-pressed', String(open));
    try {
      if (open) {
        localStorage.setItem(kStorageKey, '1');
      } else {
        localStorage.removeItem(kStorageKey);
      }
    } catch (e) {
    }
    window.dispatchEvent(new Event('resize'));
  }
  let kept = false;
  try {
    kept = localStorage.getItem(kStorageKey) === '1';
  } catch (e) {
  }
  setOpen(kept);

  return {
    state,
    dac,
    show,
    toggle: () => setOpen(!state.open),
    isOpen: () => state.open,
  };
})();
