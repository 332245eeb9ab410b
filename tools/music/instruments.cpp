#include "tools/music/instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace tar::music {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRateHz = kStmDefaultC2Speed;  // drums' and tones' base rate
constexpr int kDoubleRateHz = 2 * kStmDefaultC2Speed;

// A small deterministic noise source (same bytes on every build).
class Noise {
 public:
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  std::uint32_t state_ = 0x2F6E2B1u;
};

// Scales to the full 8-bit range (peak 127) and rounds.
std::vector<std::int8_t> Quantize(const std::vector<double>& wave) {
  double peak = 0.0;
  for (double v : wave) peak = std::max(peak, std::abs(v));
  const double scale = peak > 0.0 ? 127.0 / peak : 0.0;
  std::vector<std::int8_t> out;
  out.reserve(wave.size());
  for (double v : wave) {
    out.push_back(static_cast<std::int8_t>(std::clamp(std::lround(v * scale), -127L, 127L)));
  }
  return out;
}

// A tone made of harmonics, with an amplitude envelope and a brightness that
// falls from `brightStart` to `brightEnd` (harmonic n is weighted by
// exp(-(n - 1) / brightness)). The envelope rises over `attackCycles`, falls
// to `sustain` over `decayCycles`, and then `loopCycles` cycles at the
// sustain level form the loop. With `detune`, a second voice runs
// loopCycles + 1 cycles over the loop, beating slowly against the first.
struct Tone {
  int period = 64;
  int attackCycles = 1;
  int decayCycles = 40;
  int loopCycles = 1;
  double sustain = 0.6;
  double brightStart = 8.0;
  double brightEnd = 3.0;
  int harmonics = 16;
  std::function<double(int)> spectrum;  // amplitude of harmonic n >= 1
  double detune = 0.0;                  // level of the second voice
};

StmSample MakeTone(const std::string& name, const Tone& t, std::uint8_t volume) {
  const int envelopeLength = (t.attackCycles + t.decayCycles) * t.period;
  const int loopLength = t.loopCycles * t.period;
  const int length = envelopeLength + loopLength;
  std::vector<double> wave(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    const double cycles = static_cast<double>(i) / t.period;
    double amp = t.sustain;
    double x = 1.0;  // 0 at the attack's peak, 1 from the loop on
    if (cycles < t.attackCycles) {
      amp = cycles / t.attackCycles;
      x = 0.0;
    } else if (i < envelopeLength) {
      x = (cycles - t.attackCycles) / t.decayCycles;
      const double fall = (1.0 - x) * (1.0 - x);
      amp = t.sustain + (1.0 - t.sustain) * fall;
    }
    const double bright = t.brightStart + (t.brightEnd - t.brightStart) * std::sqrt(x);
    // The second voice makes loopCycles + 1 cycles over the loop's length,
    // so the loop holds whole cycles of both voices and joins without a step.
    const double second =
        static_cast<double>(i - envelopeLength) / t.period * (t.loopCycles + 1.0) / t.loopCycles;
    double v = 0.0;
    for (int n = 1; n <= t.harmonics; ++n) {
      const double a = t.spectrum(n) * std::exp(-(n - 1) / bright);
      v += a * std::sin(kTwoPi * n * cycles);
      if (t.detune > 0.0) v += t.detune * a * std::sin(kTwoPi * n * second);
    }
    wave[static_cast<std::size_t>(i)] = amp * v;
  }
  StmSample s;
  s.name = name;
  s.data = Quantize(wave);
  s.loopStart = static_cast<std::uint16_t>(envelopeLength);
  s.loopEnd = static_cast<std::uint16_t>(length);
  s.volume = volume;
  return s;
}

// A drum: `voice(t, noise)` gives the level at time t seconds.
StmSample MakeDrum(const std::string& name, int rateHz, double seconds, std::uint8_t volume,
                   const std::function<double(double, Noise&)>& voice) {
  Noise noise;
  const int length = static_cast<int>(seconds * rateHz);
  std::vector<double> wave(static_cast<std::size_t>(length));
  const int fade = rateHz / 200;  // 5 ms to silence at the end
  for (int i = 0; i < length; ++i) {
    double v = voice(static_cast<double>(i) / rateHz, noise);
    if (i > length - fade) v *= static_cast<double>(length - i) / fade;
    wave[static_cast<std::size_t>(i)] = v;
  }
  StmSample s;
  s.name = name;
  s.data = Quantize(wave);
  s.volume = volume;
  s.c2Speed = static_cast<std::uint16_t>(rateHz);
  return s;
}

StmSample Kick() {
  double phase = 0.0;
  return MakeDrum("kick", static_cast<int>(kRateHz), 0.30, 64, [phase](double t, Noise& n) mutable {
    const double freq = 46.0 + 130.0 * std::exp(-t / 0.022);
    phase += freq / kRateHz;
    const double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.13);
    const double click = t < 0.004 ? 0.5 * n.Next() * (1.0 - t / 0.004) : 0.0;
    return std::tanh(1.8 * (env * std::sin(kTwoPi * phase) + click));
  });
}

StmSample Snare() {
  double low = 0.0;
  return MakeDrum("snare", kDoubleRateHz, 0.24, 56, [low](double t, Noise& n) mutable {
    const double tone =
        (std::sin(kTwoPi * 185.0 * t) + 0.5 * std::sin(kTwoPi * 330.0 * t)) * std::exp(-t / 0.045);
    const double raw = n.Next();
    low += 0.35 * (raw - low);
    const double hiss = (raw - 0.7 * low) * std::exp(-t / 0.085);
    return std::tanh(1.4 * (0.8 * tone + 1.1 * hiss) * std::min(1.0, t / 0.0008));
  });
}

StmSample Hat(const std::string& name, double decay, double seconds, std::uint8_t volume) {
  double prev = 0.0;
  double prev2 = 0.0;
  return MakeDrum(name, kDoubleRateHz, seconds, volume,
                  [prev, prev2, decay](double t, Noise& n) mutable {
                    const double raw = n.Next();
                    const double high = raw - 2.0 * prev + prev2;  // second difference
                    prev2 = prev;
                    prev = raw;
                    return high * std::exp(-t / decay);
                  });
}

Instrument Tonal(StmSample s, int period) {
  // A 128-sample cycle at the base rate is concert C2 at byte octave 2.
  const int octaves = static_cast<int>(std::lround(std::log2(128.0 / period)));
  return Instrument{std::move(s), -octaves};
}

}  // namespace

std::vector<Instrument> SynthesizeInstruments() {
  std::vector<Instrument> out;
  constexpr int kDrumOffset = -2;  // drums are written at C-4: their own rate
  out.push_back({Kick(), kDrumOffset});
  out.push_back({Snare(), kDrumOffset});
  out.push_back({Hat("hat", 0.016, 0.07, 40), kDrumOffset});
  out.push_back({Hat("openhat", 0.10, 0.28, 36), kDrumOffset});

  Tone bass;
  bass.period = 128;
  bass.attackCycles = 1;
  bass.decayCycles = 18;
  bass.sustain = 0.55;
  bass.brightStart = 7.0;
  bass.brightEnd = 1.6;
  bass.harmonics = 24;
  bass.spectrum = [](int n) { return (n == 1 ? 1.6 : 1.0) / n; };  // saw with a firm root
  out.push_back(Tonal(MakeTone("bass", bass, 46), bass.period));

  // The lead's short cycle keeps it at moderate sample rates, where the
  // players' vibrato and portamento steps are fine enough for a melody.
  Tone lead;
  lead.period = 32;
  lead.attackCycles = 3;
  lead.decayCycles = 90;
  lead.loopCycles = 100;
  lead.sustain = 0.7;
  lead.brightStart = 6.0;
  lead.brightEnd = 3.0;
  lead.harmonics = 12;
  lead.detune = 0.45;
  lead.spectrum = [](int n) {  // pulse of a quarter duty
    return std::abs(std::sin(std::numbers::pi * n * 0.25)) / n + (n == 1 ? 0.3 : 0.0);
  };
  out.push_back(Tonal(MakeTone("lead", lead, 64), lead.period));

  Tone chord;
  chord.period = 64;
  chord.attackCycles = 1;
  chord.decayCycles = 30;
  chord.sustain = 0.5;
  chord.brightStart = 10.0;
  chord.brightEnd = 3.5;
  chord.harmonics = 15;
  chord.spectrum = [](int n) { return n % 2 == 1 ? 1.0 / n : 0.0; };  // square
  out.push_back(Tonal(MakeTone("chord", chord, 36), chord.period));
  return out;
}

}  // namespace tar::music
