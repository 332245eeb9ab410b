/*
 * Passes the show's music actions on to the player: MusicAvailable gates loading, starting and
 * stopping, while MusicPlaying is the on/off state the key flips and FollowVolume obeys.
 */
#include "show/music_calls.h"

namespace tar::show {

void MusicCalls::Initialise(const std::uint8_t* module, std::size_t areaBytes) {
  // This clears the playing flag alone; whether the player is set up depends on MusicAvailable.
  if (music_.MixingRate == 0 || music_.OutputPort == sound::kNoMusicPort) music_.MusicPlaying = 0;
  if (!music_.MusicAvailable) return;
  player_.SetOutput(music_.OutputPort);
  player_.LoadModule(module, areaBytes, 0);
  player_.SetRate(music_.MixingRate);
  player_.Start();
  player_.Stop();
}

void MusicCalls::StartAfterInitialise() {
  if (music_.MusicAvailable) player_.Start();
}

void MusicCalls::ToggleByKey() {
  if (!music_.MusicAvailable) return;
  music_.MusicPlaying ^= 1;
  if (music_.MusicPlaying) {
    player_.Start();
  } else {
    player_.Stop();
  }
}

void MusicCalls::FollowVolume() {
  if (music_.MusicPlaying) player_.SetVolume(music_.MusicVolume);
}

void MusicCalls::StopAtShutdown() {
  if (music_.MusicAvailable) player_.Stop();
}

}  // namespace tar::show
