// The music's shared settings and flags.
#pragma once

#include <cstdint>

#include "platform/ports.h"

namespace tar::sound {

// OutputPort: a parallel port base (the DAC on its data register), or one of
// these.
inline constexpr std::uint16_t kNoMusicPort = 0x00FF;
// The Sound Blaster (the DAC on the primary parallel port when none answers).
inline constexpr std::uint16_t kSoundBlasterMusicPort = 0x0000;
// The PC speaker, driven through timer channel 2.
inline constexpr std::uint16_t kSpeakerMusicPort = platform::port::kTimerChannel2;

struct MusicState {
  std::uint16_t OutputPort = 0;
  std::uint16_t MixingRate = 0;  // Hz
  std::uint8_t MusicAvailable = 1;
  std::uint8_t MusicPlaying = 1;
  std::uint8_t MusicVolume = 64;
};

}  // namespace tar::sound
