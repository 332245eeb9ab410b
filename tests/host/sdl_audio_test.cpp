#include "host/sdl_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>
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
  std::cerr.rdbuf(old);
  unsetenv("SDL_AUDIODRIVER");
  const std::string text = err.str();
  EXPECT_NE(text.find("warning"), std::string::npos) << text;
  EXPECT_NE(text.find("silent"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(SdlAudio, TheDummyDriverRunningDryIsNotReported) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  {
    SdlAudio audio({20});
    ASSERT_TRUE(audio.opened());
    const std::vector<std::int16_t> samples(4800, 1000);  // 100 ms
    for (int i = 0; i < 3; ++i) {
      audio.onAudio(samples);
      // Long enough for the driver's clock to use up everything sent.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    audio.onAudio(samples);
    EXPECT_GT(audio.underruns(), 0u);  // it did run dry
  }
  std::cerr.rdbuf(old);
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(err.str().find("ran dry"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace tar::host
