// The page's sound output: samples posted from the page (Float32Array, mono,
// at the context's rate) go into a ring buffer; the output plays them on both
// channels once a latency's worth has come, and after running dry waits for
// that much again; a break drops what is queued (a pause or a seek). Every
// quarter second it tells the page what it played.
'use strict';

class TarmelinOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(sampleRate * 2);
    this.read = 0;   // samples taken from the ring since the start
    this.write = 0;  // samples put into it
    this.latency = Math.round(sampleRate * 0.1);
    this.priming = true;
    this.played = 0;
    this.peak = 0;
    this.underruns = 0;
    this.dropped = 0;
    this.sinceReport = 0;
    this.port.onmessage = (e) => {
      if (e.data === 'break') {
        this.read = this.write;
        this.priming = true;
      } else {
        this.put(e.data);
      }
    };
  }

  put(samples) {
    const size = this.ring.length;
    for (let i = 0; i < samples.length; ++i) this.ring[(this.write + i) % size] = samples[i];
    this.write += samples.length;
    // Far ahead of the output (the page ran ahead): keep the latency, drop the rest.
    const ahead = this.write - this.read;
    if (ahead > Math.min(size, 3 * this.latency + sampleRate / 10)) {
      this.dropped += ahead - this.latency;
      this.read = this.write - this.latency;
    }
    if (this.priming && this.write - this.read >= this.latency) this.priming = false;
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1];
    const size = this.ring.length;
    for (let i = 0; i < left.length; ++i) {
      let v = 0;
      if (!this.priming) {
        if (this.read < this.write) {
          v = this.ring[this.read++ % size];
          ++this.played;
        } else {
          this.priming = true;
          ++this.underruns;
        }
      }
      left[i] = v;
      if (right) right[i] = v;
      const a = Math.abs(v);
      if (a > this.peak) this.peak = a;
    }
    this.sinceReport += left.length;
    if (this.sinceReport >= sampleRate / 4) {
      this.port.postMessage(
          {played: this.played, peak: this.peak, underruns: this.underruns, dropped: this.dropped});
      this.peak = 0;
      this.sinceReport = 0;
    }
    return true;
  }
}

registerProcessor('tarmelin-output', TarmelinOutput);
