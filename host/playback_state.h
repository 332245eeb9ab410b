// Where the window's playback stands, for whatever draws it over the
// picture: the refresh shown, its flip and time, the speed, the pause and
// the chapters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostkit/playback.h"

namespace tar::host {

struct PlaybackState {
  std::uint64_t refresh = 0;  // the refresh whose picture is shown
  std::uint64_t flip = 0;     // the flips returned before it
  std::int64_t timeNs = 0;    // emulated time at its start
  int speedShift = 0;         // the speed is 2 to this power (-3 to 3: 1/8x to 8x)
  bool paused = false;
  std::vector<hostkit::Chapter> chapters;  // begun so far in the run
  std::string chapter;                     // the name of the one shown ("" before the first)
};

}  // namespace tar::host
