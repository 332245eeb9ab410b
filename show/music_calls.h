// The show's calls into the module player, each with the guard that decides
// whether the player hears of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/music_state.h"
#include "sound/player_driver.h"

namespace tar::show {

class MusicCalls {
 public:
  MusicCalls(sound::PlayerDriver& player, sound::MusicState& music)
      : player_(player), music_(music) {}

  // Start-up: settle the flags, then hand the player its output, the module
  // (played for ever) and the rate, and let it start and stop once.
  void Initialise(const std::uint8_t* module, std::size_t areaBytes);
  // Start-up, right after Initialise.
  void StartAfterInitialise();
  // Key m.
  void ToggleByKey();
  // Finale: the volume follows MusicVolume while the music plays.
  void FollowVolume();
  // Shutdown.
  void StopAtShutdown();

 private:
  sound::PlayerDriver& player_;
  sound::MusicState& music_;
};

}  // namespace tar::show
