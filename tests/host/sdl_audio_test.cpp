#include "host/sdl_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tar::host {
namespace {

// SDL's audio driver set to `driver`, and standard error caught, for as
// long as it lives: both given back even when an assertion ends the test.
class AudioDriverAndStderr {
 public:
  explicit AudioDriverAndStderr(const char* driver) : old_(std::cerr.rdbuf(err_.rdbuf())) {
    setenv("SDL_AUDIODRIVER", driver, 1);
  }
  ~AudioDriverAndStderr() {
    std::cerr.rdbuf(old_);
    unsetenv("SDL_AUDIODRIVER");
  }
  AudioDriverAndStderr(const AudioDriverAndStderr&) = delete;
  AudioDriverAndStderr& operator=(const AudioDriverAndStderr&) = delete;
  std::string text() const { return err_.str(); }

 private:
  std::ostringstream err_;
  std::streambuf* old_;
};

TEST(SdlAudio, WithoutAnAudioDeviceTheShowGoesOnSilentAfterOneWarning) {
  const AudioDriverAndStderr driver("no-such-driver");
  {
    SdlAudio audio({60});
    EXPECT_FALSE(audio.opened());
    const std::vector<std::int16_t> samples(4800, 1000);
    for (int i = 0; i < 10; ++i) audio.onAudio(samples);
    EXPECT_EQ(audio.underruns(), 0u);
  }
  const std::string text = driver.text();
  EXPECT_EQ(text.rfind("tarmelin: no audio", 0), 0u) << text;
  EXPECT_NE(text.find("silent"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(SdlAudio, TheDummyDriverRunningDryIsNotReported) {
  const AudioDriverAndStderr driver("dummy");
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
  EXPECT_EQ(driver.text().find("ran dry"), std::string::npos) << driver.text();
}

}  // namespace
}  // namespace tar::host
