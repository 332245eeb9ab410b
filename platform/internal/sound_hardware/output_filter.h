// The output stage behind each emulated sound device, as it sounded on the
// period hardware: a parallel-port DAC's resistor ladder with its RC low-pass
// and coupling capacitor, the Sound Blaster's fixed output low-pass, and the
// PC speaker's small cone (no bass, dull top). The zero-order hold of each
// DAC is the level track itself; the filters run at kAudioRateHz.
#pragma once

#include <array>
#include <span>

#include "platform/sound_devices.h"

namespace tar::platform::sound {

// One device's stage: `gain` scales the level (-1..1) to full scale; two
// one-pole low-passes y += a * (x - y); one one-pole high-pass (DC block)
// y = p * (y + x - x_prev). A coefficient of 1 (low-pass) or 0 (high-pass)
// leaves the stage out.
struct FilterCoefficients {
  SoundDevice device;
  float gain;
  float lowPassA1;
  float lowPassA2;
  float highPassP;
};

// a = 1 - exp(-2 pi fc / 48000), p = exp(-2 pi fc / 48000).
inline constexpr std::array<FilterCoefficients, 3> kOutputFilters{{
    // RC low-pass near 5 kHz, coupling capacitor near 20 Hz.
    {SoundDevice::ParallelDac, 0.70f, 0.480297f, 1.0f, 0.997385f},
    // Two poles near 4 kHz, coupling capacitor near 20 Hz.
    {SoundDevice::SoundBlaster, 0.70f, 0.407615f, 0.407615f, 0.997385f},
    // Cone: two poles near 6 kHz, high-pass near 150 Hz.
    {SoundDevice::Speaker, 0.60f, 0.544062f, 0.544062f, 0.980557f},
}};

const FilterCoefficients& filterFor(SoundDevice device);

class OutputFilter {
 public:
  explicit OutputFilter(const FilterCoefficients& coefficients) : c_(coefficients) {}
  // Turns levels into scaled output in place; with `filtered` false only the
  // gain applies (the filter state still follows, so switching is smooth).
  void process(std::span<float> samples, bool filtered);
  // At rest, as before the first sample.
  void reset() { low1_ = low2_ = highIn_ = highOut_ = 0.0f; }

 private:
  FilterCoefficients c_;
  float low1_ = 0.0f;
  float low2_ = 0.0f;
  float highIn_ = 0.0f;
  float highOut_ = 0.0f;
};

}  // namespace tar::platform::sound
