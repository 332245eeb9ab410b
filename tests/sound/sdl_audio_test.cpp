/*
 * Checks that SdlAudio, given a driver name SDL does not know, stays unopened, takes audio without
 * counting underruns and writes a single warning line to standard error.
 */
#include "host/sdl_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

namespace tar::host {
namespace {

TEST(SdlAudio, WithoutAnAudioDeviceTheShowGoesOnSilentAfterOneWarning) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  {
    SdlAudio audio({60});
    EXPECT_FALSE(audio.opened());
    const std::vector<std::int16_t> samples(4800, 1000);
    for (int i = 0; i < 10; ++i) audio.onAudio(samples);
    EXPECT_EQ(audio.underruns(), 0u);
  }
  // err is a local, so cerr needs its own buffer back before err is destroyed.
  std::cerr.rdbuf(old);
  unsetenv("SDL_AUDIODRIVER");
  const std::string text = err.str();
  EXPECT_NE(text.find("warning"), std::string::npos) << text;
  EXPECT_NE(text.find("silent"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
}  // namespace tar::host
