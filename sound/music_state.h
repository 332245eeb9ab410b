// The music's shared settings and flags.
#pragma once

#include <cstdint>

namespace tar::sound {

struct MusicState {
  std::uint16_t OutputPort = 0;
  std::uint16_t MixingRate = 0;  // Hz
  std::uint8_t MusicAvailable = 1;
  std::uint8_t MusicPlaying = 1;
  std::uint8_t MusicVolume = 64;
};

}  // namespace tar::sound
