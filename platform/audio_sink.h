// Where the emulated sound devices' output goes.
#pragma once

#include <cstdint>
#include <span>

namespace tar::platform {

// The sound devices render their combined level as signed 16-bit mono samples
// at this fixed rate, band-limited to below half of it and sample-exact with
// emulated time: sample k is the output at emulated time
// (k - kAudioDelaySamples) / kAudioRateHz seconds, the delay of the low-pass.
inline constexpr int kAudioRateHz = 48000;
inline constexpr int kAudioDelaySamples = 40;

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void onAudio(std::span<const std::int16_t> samples) = 0;
};

}  // namespace tar::platform
