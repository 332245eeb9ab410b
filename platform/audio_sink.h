// Where the emulated sound devices' output goes.
#pragma once

#include <cstdint>
#include <span>

namespace tar::platform {

// The sound devices render their combined level as signed 16-bit mono samples
// at this fixed rate, sample-exact with emulated time: sample k covers emulated
// time [k / kAudioRate, (k + 1) / kAudioRate) seconds.
inline constexpr int kAudioRate = 48000;

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void onAudio(std::span<const std::int16_t> samples) = 0;
};

}  // namespace tar::platform
