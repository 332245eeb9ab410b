// The sound devices driven with the show's own music, as the player sends it
// at 15 kHz, their bare output (no output stage) measured against the exact
// spectrum of the level each device holds. The music itself has content
// at every frequency these tests look at, so what is measured is the
// difference between the output and that exact spectrum, bin by bin: what
// folded back from above 24 kHz, or what the rendering lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio_capture.h"
#include "platform/internal/sound_hardware.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "sound/module_player.h"
#include "tools/music/module.h"

namespace tar::platform {
namespace {

using Complex = std::complex<double>;
using sound::testing::AudioCapture;

constexpr double kPi = 3.14159265358979323846;
constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::size_t kFrame = 16384;  // samples of one analysis frame
constexpr double kBinHz = static_cast<double>(kAudioRateHz) / kFrame;

struct Sample {
  std::int64_t ns;
  std::uint8_t value;
};

// The player's samples for a DAC over `seconds` of the show's music, from
// 10 ms on, with the volume `volumeAt` gives for each millisecond.
std::vector<Sample> ShowMusic(double seconds,
                              const std::function<int(std::int64_t ns)>& volumeAt = nullptr) {
  MachineSettings settings;
  settings.mirrorConsole = false;
  Machine machine(settings);
  sound::ModulePlayer player(machine, [](std::string_view) {});
  const auto module = music::BuildModule();
  std::memcpy(machine.at(0x3000), module.data(), module.size());
  player.SetOutput(0x378);
  player.LoadModule(machine.at(0x3000), module.size(), 0);
  player.SetRate(15000);
  machine.recordPortWrites(true);
  const std::int64_t start = machine.now();
  player.Start();
  const auto length = static_cast<std::int64_t>(seconds * 1e9);
  int volume = 64;
  for (std::int64_t t = 0; t < length; t += kSecond / 1000) {
    if (volumeAt && volumeAt(t) != volume) {
      volume = volumeAt(t);
      player.SetVolume(static_cast<std::uint8_t>(volume));
    }
    machine.idle(kSecond / 1000);
  }
  player.Stop();
  std::vector<Sample> out;
  for (const auto& w : machine.portWrites()) {
    if (w.port == 0x378 && !w.word && w.time < start + length) {
      out.push_back({w.time - start + kSecond / 100, static_cast<std::uint8_t>(w.value)});
    }
  }
  return out;
}

// The level a device holds, as changes in time (seconds).
struct Change {
  double at;
  double delta;
};

struct Device {
  const char* name;
  double fullScale;  // output of a level of 1, without the output stage
  bool carrier;      // the sample clock itself sounds (the speaker's pulses)
  std::function<void(SoundHardware&)> setUp;
  std::function<void(SoundHardware&, const Sample&)> send;
  // The level's changes for the samples, as the device is described to make
  // them: the DACs hold each byte, the speaker is low from each one-shot's
  // load until its count has run out.
  std::function<std::vector<Change>(const std::vector<Sample>&)> levels;
};

double DacLevel(std::uint8_t v) { return (v - 128.0) / 128.0; }

std::vector<Change> HeldBytes(const std::vector<Sample>& samples, double lateS) {
  std::vector<Change> out;
  double level = 0;
  for (const Sample& s : samples) {
    out.push_back({static_cast<double>(s.ns) * 1e-9 + lateS, DacLevel(s.value) - level});
    level = DacLevel(s.value);
  }
  return out;
}

const Device kDevices[] = {
    {"DAC", 0.70 * 32767, false, [](SoundHardware&) {},
     [](SoundHardware& hw, const Sample& s) { hw.write(s.ns, 0x378, s.value); },
     [](const std::vector<Sample>& s) { return HeldBytes(s, 0.0); }},
    {"Sound Blaster", 0.70 * 32767, false,
     [](SoundHardware& hw) {
       hw.write(0, 0x226, 1);
       hw.write(1000, 0x226, 0);
     },
     [](SoundHardware& hw, const Sample& s) {
       hw.write(s.ns, 0x22C, 0x10);
       hw.write(s.ns + 1000, 0x22C, s.value);
     },
     [](const std::vector<Sample>& s) { return HeldBytes(s, 1e-6); }},
    {"PC speaker", 0.60 * 32767, true, [](SoundHardware& hw) { hw.write(0, 0x61, 0x03); },
     [](SoundHardware& hw, const Sample& s) {
       hw.channel2Loaded(s.ns, sound::ModulePlayer::SpeakerCount(s.value), 0);
     },
     [](const std::vector<Sample>& s) {
       std::vector<Change> out{{0.0, 1.0}};
       for (std::size_t i = 0; i < s.size(); ++i) {
         const double load = static_cast<double>(s[i].ns) * 1e-9;
         const double high = load + sound::ModulePlayer::SpeakerCount(s[i].value) / double(kPitHz);
         const double next = i + 1 < s.size() ? static_cast<double>(s[i + 1].ns) * 1e-9 : 1e9;
         if (out.back().delta > 0) out.push_back({load, -1.0});
         if (high < next) out.push_back({high, 1.0});
       }
       return out;
     }},
};

// The device's bare output for the samples, scaled to its level.
std::vector<double> Render(const Device& d, const std::vector<Sample>& samples) {
  auto hw = makeSoundHardware({});
  hw->setOutputFilter(false);
  AudioCapture sink;
  d.setUp(*hw);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    d.send(*hw, samples[i]);
    if (i % 300 == 0) hw->renderUntil(samples[i].ns, &sink);
  }
  hw->renderUntil(samples.back().ns + kSecond / 100, &sink);
  std::vector<double> out;
  for (std::int16_t s : sink.samples) out.push_back(s / d.fullScale);
  return out;
}

void Fft(std::vector<Complex>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const Complex step = std::polar(1.0, -2 * kPi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      Complex w = 1;
      for (std::size_t j = 0; j < len / 2; ++j, w *= step) {
        const Complex u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
      }
    }
  }
}

// Bins within 20 Hz of a frequency.
struct Band {
  std::size_t first, last;
  explicit Band(double hz)
      : first(static_cast<std::size_t>(std::ceil((hz - 20) / kBinHz))),
        last(static_cast<std::size_t>(std::floor((hz + 20) / kBinHz))) {}
};

// Energies summed over Hann-windowed frames (half overlapping) of the output:
// the output's own, the exact level's, and the output less the exact level.
struct BandEnergy {
  double output = 0, exact = 0, error = 0;
};

struct Analysis {
  std::vector<double> outputPower;              // per bin, summed over the frames
  std::vector<std::vector<BandEnergy>> frames;  // per frame, per band
  BandEnergy total(std::size_t band) const {
    BandEnergy sum;
    for (const auto& f : frames) {
      sum.output += f[band].output;
      sum.exact += f[band].exact;
      sum.error += f[band].error;
    }
    return sum;
  }
};

Analysis Analyse(const std::vector<double>& out, const std::vector<Change>& level,
                 const std::vector<double>& bandHz) {
  Analysis result;
  result.outputPower.assign(kFrame / 2, 0.0);
  constexpr double kT = 1.0 / kAudioRateHz;
  constexpr double kLength = kFrame * kT;
  constexpr double kOmega = 2 * kPi / kLength;
  std::vector<Complex> x(kFrame);
  std::size_t firstChange = 0;
  for (std::size_t k0 = kAudioRateHz / 10; k0 + kFrame + kAudioRateHz / 20 < out.size();
       k0 += kFrame / 2) {
    for (std::size_t k = 0; k < kFrame; ++k) {
      const double w = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(k) / kFrame);
      x[k] = out[k0 + k] * w * kT;
    }
    Fft(x);
    for (std::size_t b = 0; b < kFrame / 2; ++b) result.outputPower[b] += std::norm(x[b]);
    // Output sample k shows the level at (k - kAudioDelaySamples) / rate.
    const double t0 = (static_cast<double>(k0) - kAudioDelaySamples) * kT;
    while (firstChange < level.size() && level[firstChange].at <= t0) ++firstChange;
    std::vector<BandEnergy>& bands = result.frames.emplace_back(bandHz.size());
    double startLevel = 0, endLevel = 0;
    for (std::size_t i = 0; i < firstChange; ++i) startLevel += level[i].delta;
    for (std::size_t n = 0; n < bandHz.size(); ++n) {
      // R_m = integral over the frame of level(t) e^(-i m Omega t): by parts,
      // (level(start) - level(end) + sum of delta e^(-i m Omega t)) / (i m Omega).
      const Band band(bandHz[n]);
      const std::size_t m0 = band.first - 1, count = band.last - band.first + 3;
      std::vector<Complex> sum(count, 0.0);
      endLevel = startLevel;
      for (std::size_t i = firstChange; i < level.size() && level[i].at < t0 + kLength; ++i) {
        const double tau = level[i].at - t0;
        const Complex step = std::polar(1.0, -kOmega * tau);
        Complex e = std::polar(level[i].delta, -kOmega * static_cast<double>(m0) * tau);
        for (std::size_t j = 0; j < count; ++j, e *= step) sum[j] += e;
        endLevel += level[i].delta;
      }
      for (std::size_t b = band.first; b <= band.last; ++b) {
        auto r = [&](std::size_t m) {
          return (startLevel - endLevel + sum[m - m0]) /
                 Complex(0.0, static_cast<double>(m) * kOmega);
        };
        const Complex exact = 0.5 * r(b) - 0.25 * r(b - 1) - 0.25 * r(b + 1);
        bands[n].output += std::norm(x[b]);
        bands[n].exact += std::norm(exact);
        bands[n].error += std::norm(x[b] - exact);
      }
    }
  }
  return result;
}

// The loudest 40 Hz band of the output below 10 kHz, and its centre.
std::pair<double, double> LoudestBand(const std::vector<double>& power) {
  std::pair<double, double> best{0.0, 0.0};
  for (double hz = 40; hz < 10000; hz += kBinHz) {
    const Band band(hz);
    double e = 0;
    for (std::size_t b = band.first; b <= band.last; ++b) e += power[b];
    if (e > best.first) best = {e, hz};
  }
  return best;
}

double Db(double ratio) { return 10 * std::log10(ratio); }

// What folds back from above 24 kHz lands, for a sample clock fs, at
// 3 fs - 48 kHz and 48 kHz - 2 fs (2,689 Hz and 17,793 Hz for the player's
// 15,104 Hz): nothing may show there beyond the exact level's own content.
// Below 24 kHz the output holds what the device made: the first image of
// the music's loudest band at fs - f (the DACs' hold, the speaker's
// sideband), and the speaker's carrier fs itself.
TEST(DeviceSpectrum, NothingFoldsBackAndWhatLiesBelowHalfTheRateIsKept) {
  const std::vector<Sample> music = ShowMusic(6.0);
  ASSERT_GT(music.size(), 80000u);
  const double fs = static_cast<double>(music.size() - 1) * 1e9 /
                    static_cast<double>(music.back().ns - music.front().ns);
  ASSERT_NEAR(fs, static_cast<double>(kPitHz) / 79, 0.5);
  for (const Device& d : kDevices) {
    const std::vector<double> out = Render(d, music);
    const std::vector<Change> level = d.levels(music);
    const auto loudestAlone = Analyse(out, level, {});
    const auto [loudest, loudestHz] = LoudestBand(loudestAlone.outputPower);
    const std::vector<double> bands = {kAudioRateHz - 3 * fs, kAudioRateHz - 2 * fs, fs - loudestHz,
                                       fs};
    const Analysis a = Analyse(out, level, bands);
    SCOPED_TRACE(std::string(d.name) + ", loudest band at " + std::to_string(loudestHz) + " Hz");
    // 80 dB: the box filter this rendering replaced let through -62 dB
    // near 17.8 kHz even from the DACs.
    for (std::size_t n = 0; n < 2; ++n) {
      EXPECT_LT(Db(a.total(n).error / loudest), -80.0) << "folded back near " << bands[n] << " Hz";
    }
    const BandEnergy image = a.total(2);
    EXPECT_GT(Db(image.exact / loudest), -70.0);
    EXPECT_LT(Db(image.error / image.exact), -40.0) << "the image near " << bands[2] << " Hz";
    if (d.carrier) {
      const BandEnergy carrier = a.total(3);
      EXPECT_GT(Db(carrier.output / loudest), 0.0) << "the carrier";
      EXPECT_LT(Db(carrier.error / carrier.exact), -40.0) << "the carrier";
    }
  }
}

// The finale's fade: the player's volume stepping from 64 down to 1, one
// step every two refreshes. Frame by frame the music's loudest band holds
// what the device's level holds, down to where the quiet music is a few
// steps of the 8-bit sample, and so falls as the volume does.
TEST(DeviceSpectrum, TheFinalesFadeIsTheDevicesOwn) {
  constexpr std::int64_t kFadeFrom = 2 * kSecond;
  constexpr double kStepNs = 2e9 / 70.086;
  const std::vector<Sample> music = ShowMusic(4.5, [](std::int64_t ns) {
    if (ns < kFadeFrom) return 64;
    return std::max(1, 63 - static_cast<int>(static_cast<double>(ns - kFadeFrom) / kStepNs));
  });
  for (const Device& d : kDevices) {
    SCOPED_TRACE(d.name);
    const std::vector<double> out = Render(d, music);
    const std::vector<Change> level = d.levels(music);
    const auto [loudest, loudestHz] = LoudestBand(Analyse(out, level, {}).outputPower);
    const Analysis a = Analyse(out, level, {loudestHz});
    ASSERT_GT(a.frames.size(), 20u);
    double peak = 0;
    for (const auto& f : a.frames) peak = std::max(peak, f[0].exact);
    for (std::size_t f = 0; f < a.frames.size(); ++f) {
      const BandEnergy& e = a.frames[f][0];
      if (e.exact > peak * 1e-5) {
        EXPECT_LT(Db(e.error / e.exact), -40.0) << "frame " << f;
      }
    }
    // Volume 64 to 1 is 36 dB.
    EXPECT_LT(Db(a.frames.back()[0].output / peak), -35.0);
  }
}

}  // namespace
}  // namespace tar::platform
