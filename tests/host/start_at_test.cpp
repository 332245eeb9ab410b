// --start-at with the built tarmelin: the pictures and the sound from the
// start are those of a run from power-on, and every number counts from
// power-on.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/refresh_rate.h"
#include "program_dir.h"

namespace tar::host {
namespace {

constexpr std::size_t kWavHeader = 44;
constexpr std::size_t kFlipRecord = 64000 + 768;  // a flip dump's record: the page, the DAC

class StartAt : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(builtTarmelin()) || !std::filesystem::exists(builtProgramFile())) {
      GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
    }
  }
};

TEST_F(StartAt, PicturesFromTheStartAreThoseOfARunFromPowerOn) {
  ProgramDir dir(true, 3);  // music on the Sound Blaster
  // The pictures a run from power-on takes.
  const auto plain = dir.run({"--headless", "--keys", "r5000:esc", "--screenshot", "900:f900.png",
                              "--screenshot", "r4590:t.png", "--screenshot", "r5000:r5000.png",
                              "--screenshot", "r5100:r5100.png"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const struct {
    std::vector<std::string> args;
    const char* shot;
    bool toTheEnd = false;  // on to the credits, which reach standard output as in any run
  } cases[] = {
      {{"--start-at", "900", "--stop-after-flips", "901", "--screenshot", "900:a.png"}, "f900.png"},
      {{"--start-at", "1:05.5", "--duration", "0.1", "--screenshot", "r4590:a.png"}, "t.png"},
      {{"--start-at", "r5000", "--screenshot", "r5000:a.png"}, "r5000.png", true},
      // After the ESC of the history: the finale.
      {{"--start-at", "r5050", "--screenshot", "r5100:a.png"}, "r5100.png", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::filesystem::remove(dir / "a.png");
    std::vector<std::string> args{"--headless", "--keys", "r5000:esc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = dir.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.toTheEnd ? plain.out : "");
    EXPECT_EQ(readFile(dir / "a.png"), readFile(dir / c.shot));
  }
}

TEST_F(StartAt, TheSoundAndTheDurationCountFromTheStart) {
  ProgramDir dir(true, 3);
  ASSERT_EQ(dir.run({"--headless", "--duration", "12", "--wav", "all.wav"}).status, 0);
  const auto r =
      dir.run({"--headless", "--start-at", "0:10", "--duration", "1.5", "--wav", "from10.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string all = readFile(dir / "all.wav");
  const std::string part = readFile(dir / "from10.wav");
  // 1.5 s of sound, from the first sample of refresh 700 (the one shown at 0:10).
  const std::size_t samples = (part.size() - kWavHeader) / 2;
  EXPECT_NEAR(static_cast<double>(samples), 1.5 * platform::kAudioRateHz,
              0.02 * platform::kAudioRateHz);
  const auto first =
      static_cast<std::size_t>(platform::firstTickOfRefresh(700, platform::kAudioRateHz));
  ASSERT_GE(all.size(), kWavHeader + (first + samples) * 2);
  EXPECT_TRUE(part.compare(kWavHeader, samples * 2, all, kWavHeader + first * 2, samples * 2) == 0)
      << "the sound from the start differs from the run from power-on";
}

TEST_F(StartAt, ARecordingFromTheStartHasItsFramesAndSound) {
  if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  ProgramDir dir(true, 3);
  ASSERT_EQ(dir.run({"--headless", "--duration", "12", "--wav", "all.wav"}).status, 0);
  // .mkv keeps the sound losslessly (FLAC).
  const auto r = dir.run({"--record", "clip.mkv", "--start-at", "0:10", "--duration", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto frames =
      runProcess({"ffprobe", "-v", "error", "-select_streams", "v", "-count_frames",
                  "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", "clip.mkv"},
                 dir.path());
  EXPECT_EQ(frames.out, "71\n");  // refreshes 700 to 770: one second from the start
  ASSERT_EQ(runProcess({"ffmpeg", "-v", "error", "-y", "-i", "clip.mkv", "-map", "0:a", "-f",
                        "s16le", "clip.raw"},
                       dir.path())
                .status,
            0);
  const std::string sound = readFile(dir / "clip.raw");
  const std::string all = readFile(dir / "all.wav");
  const auto first =
      static_cast<std::size_t>(platform::firstTickOfRefresh(700, platform::kAudioRateHz));
  // The recording's sound starts with the first sample of its first refresh
  // (its very end is the recorder's padding).
  const std::size_t compared = 47000;
  ASSERT_GE(sound.size(), compared * 2);
  EXPECT_TRUE(sound.compare(0, compared * 2, all, kWavHeader + first * 2, compared * 2) == 0)
      << "the recording's sound is not the run's from the start on";
}

TEST_F(StartAt, AKeyOfARefreshComesWithTimeWhileTheProgramWaits) {
  // The device prompt waits from the first refreshes on: a key of a later
  // refresh answers it, in a run from power-on as in one replayed to a start.
  ProgramDir dir(false);
  const std::vector<std::string> run = {"--headless",         "--keys", "r40:1",
                                        "--stop-after-flips", "60",     "--dump-flips"};
  auto args = run;
  args.push_back("all.bin");
  const auto all = dir.run(args);
  ASSERT_EQ(all.status, 0) << all.err;
  std::filesystem::remove(dir / "intro.cfg");
  args = run;
  args.insert(args.end(), {"part.bin", "--start-at", "50"});
  const auto part = dir.run(args);
  ASSERT_EQ(part.status, 0) << part.err;
  const std::string whole = readFile(dir / "all.bin");
  const std::string tail = readFile(dir / "part.bin");
  ASSERT_EQ(whole.size(), 60 * kFlipRecord);
  EXPECT_TRUE(whole.compare(whole.size() - tail.size(), tail.size(), tail) == 0);
  EXPECT_EQ(tail.size(), 10 * kFlipRecord);
}

TEST_F(StartAt, AStartThatIsNeverReachedIsTold) {
  ProgramDir dir;
  const auto r = dir.run({"--headless", "--keys", "0:esc", "--start-at", "r99999"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("before --start-at; nothing was shown or written"), std::string::npos)
      << r.err;

  // With files asked for, none is put in place: the earlier ones stay, and
  // the run has failed. The program's end before the start, and a stop at
  // a flip that returned before a start given as a refresh or a time.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--keys", "0:esc", "--start-at", "r99999"}, 1, "before --start-at; nothing was shown"},
      {{"--start-at", "r5000", "--stop-after-flips", "10"},
       2,
       "--stop-after-flips 10 comes before --start-at r5000, where "},
      {{"--start-at", "1:05", "--stop-after-flips", "10"}, 2, "comes before --start-at r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[3]);
    ProgramDir files;
    for (const char* name : {"d.bin", "a.wav"}) std::ofstream(files / name) << "earlier";
    std::vector<std::string> args = {"--headless", "--dump-flips", "d.bin", "--wav", "a.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto failed = files.run(args);
    EXPECT_EQ(failed.status, c.status) << failed.err;
    EXPECT_NE(failed.err.find(c.says), std::string::npos) << failed.err;
    EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
    for (const char* name : {"d.bin", "a.wav"}) EXPECT_EQ(readFile(files / name), "earlier");
  }
}

}  // namespace
}  // namespace tar::host
