/*
 * Tests MusicCalls by itself, with a music state filled in by hand and a player that writes one
 * letter a call: O output, L load, R rate, S start, T stop, V volume. The cases show which flags
 * let a call through and what becomes of the playing flag.
 */
#include "show/music_calls.h"

#include <gtest/gtest.h>

#include "show_fixture.h"

namespace tar::show {
namespace {

using testing::RecordingPlayer;

TEST(MusicCalls, StartUpHandsThePlayerEverythingOnlyWithMusic) {
  struct Case {
    std::uint8_t available;
    std::uint16_t rate, port;
    const char* calls;
    std::uint8_t playingAfter;
  } cases[] = {
      {1, 12000, 0x0378, "OLRSTS", 1}, {1, 7000, 0x0042, "OLRSTS", 1},
      {0, 9000, 0x00FF, "", 0},     // device 0
      {0, 0, 0x0378, "", 0},        // too slow a machine
      {1, 0, 0x0378, "OLRSTS", 0},  // a rate of 0 alone only clears the playing flag
  };
  for (const Case& c : cases) {
    RecordingPlayer player;
    sound::MusicState music;
    music.MusicAvailable = c.available;
    // Playing starts out equal to available, so the case with a rate of 0 goes in with 1, and its
    // expected 0 shows that the flag was cleared.
    music.MusicPlaying = c.available;
    music.MixingRate = c.rate;
    music.OutputPort = c.port;
    MusicCalls calls(player, music);
    std::uint8_t module[4] = {};
    calls.Initialise(module, sizeof module);
    calls.StartAfterInitialise();
    EXPECT_EQ(player.calls, c.calls) << "rate " << c.rate << " port " << c.port;
    EXPECT_EQ(music.MusicPlaying, c.playingAfter) << "rate " << c.rate << " port " << c.port;
  }
}

TEST(MusicCalls, KeyVolumeAndShutdownFollowTheFlags) {
  struct Case {
    std::uint8_t available, playing;
    const char* afterTwoKeys;  // then the finale's volume, then shutdown
    const char* all;
  } cases[] = {
      {1, 1, "TS", "TSVT"},
      {1, 0, "ST", "STT"},
      {0, 0, "", ""},
  };
  for (const Case& c : cases) {
    RecordingPlayer player;
    sound::MusicState music;
    music.MusicAvailable = c.available;
    music.MusicPlaying = c.playing;
    music.MusicVolume = 17;
    MusicCalls calls(player, music);
    // Two key presses bring the playing flag back to where it began. In the second case the paused
    // player starts and stops, gets no volume, and is still stopped at shutdown.
    calls.ToggleByKey();
    calls.ToggleByKey();
    EXPECT_EQ(player.calls, c.afterTwoKeys);
    EXPECT_EQ(music.MusicPlaying, c.playing);
    calls.FollowVolume();
    calls.StopAtShutdown();
    EXPECT_EQ(player.calls, c.all);
    if (c.playing) {
      EXPECT_EQ(player.volumes, std::vector<std::uint8_t>{17});
    }
  }
}

}  // namespace
}  // namespace tar::show
