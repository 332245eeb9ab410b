// The response of the output to one step of a device's level: the step
// passed through a low-pass that keeps everything below 20 kHz and takes
// everything at and above 24 kHz (half of kAudioRateHz) down by at least 99 dB,
// so that the harmonics of a device's sample clock and of the speaker's
// pulses do not fold back into the audible band. The low-pass is a
// Kaiser-windowed sinc (cut-off 22 kHz, 2 * kHalfWidth samples long) and
// linear in phase: the output is the level kDelaySamples samples late.
#pragma once

#include <array>

#include "platform/audio_sink.h"

namespace tar::platform::sound {

class StepTable {
 public:
  // The step's rise spans samples i - kHalfWidth + 1 .. i + kHalfWidth around
  // the sample i at or just before the step; from i + kHalfWidth + 1 on the
  // output holds the new level.
  static constexpr int kHalfWidth = 40;
  static constexpr int kTaps = 2 * kHalfWidth;
  // A sample is kPhases steps of position; between them the response is
  // interpolated linearly (error below -100 dB of the step).
  static constexpr int kPhases = 128;
  // Output sample k shows the level of emulated time k - kDelaySamples
  // (in samples); a step's rise must not start before the sample rendered
  // next.
  static constexpr int kDelaySamples = kAudioDelaySamples;
  static_assert(kDelaySamples >= kHalfWidth - 1);

  // The table, computed once.
  static const StepTable& get();

  // Adds `delta` times the rise of a step lying `fraction` (0 <= fraction <
  // 1) of a sample after sample i to `out[0 .. kTaps)`, which holds samples
  // i - kHalfWidth + 1 .. i + kHalfWidth.
  void addStep(float* out, float delta, double fraction) const;

 private:
  StepTable();
  // rise_[p][j]: the rise at sample j - kHalfWidth + 1 for a step p / kPhases
  // of a sample after sample 0, for p = 0 .. kPhases.
  std::array<std::array<float, kTaps>, kPhases + 1> rise_;
};

}  // namespace tar::platform::sound
