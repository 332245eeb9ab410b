// The built tarmelin run headless on the built program file.
#include "show/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "png_read.h"
#include "program_dir.h"
#include "show/show.h"

namespace tar::host {

std::vector<std::string> creditsStretches() {
  std::string credits = show::CreditsText();
  credits.back() = '\x80';  // the '$' ends the last stretch
  std::vector<std::string> stretches;
  std::string run;
  for (const char c : credits) {
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) {
      run += c;
      continue;
    }
    if (run.size() >= 4) stretches.push_back(run);
    run.clear();
  }
  return stretches;
}

namespace {

constexpr std::size_t kFlipRecord = 64000 + 768;

bool haveProgram() {
  return std::filesystem::exists(builtTarmelin()) && std::filesystem::exists(builtProgramFile());
}

class Program : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveProgram()) GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  }
};

TEST_F(Program, BadFlagsEndWithStatus2) {
  ProgramDir dir;
  for (const auto& args : std::vector<std::vector<std::string>>{{"--headless", "--keys", "0:bogus"},
                                                                {"--headless", "--keys", "esc"},
                                                                {"--lpt1", "xyz"}}) {
    const auto r = dir.run(args, 30);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_NE(r.err.find("tarmelin: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Program, StopsAfterFlipsAndDumpsEachFlip) {
  ProgramDir dir;
  for (const int flips : {1, 2, 170}) {
    SCOPED_TRACE(flips);
    const auto r = dir.run(
        {"--headless", "--stop-after-flips", std::to_string(flips), "--dump-flips", "d.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dump = readFile(dir / "d.bin");
    ASSERT_EQ(dump.size(), flips * kFlipRecord);
    // The show opens by clearing the page it shows first.
    EXPECT_TRUE(std::all_of(dump.begin(), dump.begin() + 64000, [](char c) { return c == 0; }));
    if (flips == 170) {
      // By the end of the opening the logo is on the page and its colours in the DAC.
      const std::size_t last = (flips - 1) * kFlipRecord;
      EXPECT_GT(std::count_if(dump.begin() + last, dump.begin() + last + 64000,
                              [](char c) { return c != 0; }),
                10000);
      EXPECT_GT(
          std::count_if(dump.begin() + last + 64000, dump.end(), [](char c) { return c != 0; }),
          100);
    }
  }
}

TEST_F(Program, EscPlaysTheFinaleAndPrintsTheCredits) {
  ProgramDir dir;
  const auto r = dir.run({"--headless", "--keys", "0:esc", "--dump-flips", "d.bin"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Every ASCII stretch of the credits box reaches standard output.
  const auto stretches = creditsStretches();
  EXPECT_FALSE(stretches.empty());
  for (const auto& s : stretches)
    EXPECT_NE(r.out.find(s), std::string::npos) << s << " missing in\n" << r.out;
  // The opening is cut short by the first poll; the finale's flips follow.
  const auto flips = readFile(dir / "d.bin").size() / kFlipRecord;
  EXPECT_GE(flips, static_cast<std::size_t>(show::kFinaleFlips));
  EXPECT_LT(flips, static_cast<std::size_t>(show::kFinaleFlips + show::kOpeningFlips));
}

// A run without a window that writes for every flip or refresh ends: keys
// past the 15 the keyboard buffer holds are held back, never dropped, so the
// esc after them still plays the finale; an end no run reaches, or none at
// all for a recording, is refused before anything is written.
TEST_F(Program, KeysPastTheBufferNeverMakeAnEndlessRun) {
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "0:a,";
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "5:x,";
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard error, for a refused run
  } cases[] = {
      {{"--headless", "--wav", "a.wav", "--keys", fifteen + "0:esc"}, 0, ""},
      {{"--headless", "--dump-flips", "d.bin", "--keys", forty + "5:esc"}, 0, ""},
      {{"--headless", "--wav", "a.wav", "--keys", "100000000000:esc"}, 2, "--wav in a run"},
      {{"--headless", "--wav", "a.wav", "--stop-after-flips", "100000000000"}, 2, "by flip"},
      {{"--record", "a.mkv", "--record-size", "320x240"}, 2, "--record needs an end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    ProgramDir dir;
    const auto r = dir.run(c.args, 30);
    ASSERT_FALSE(r.timedOut) << "the run did not end";
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_NE(r.out.find(creditsStretches().front()), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(dir / "a.wav") ||
                   std::filesystem::exists(dir / "a.mkv"));
    }
  }
}

TEST_F(Program, ShortMemoryPrintsTheMessageAndTouchesNoFile) {
  for (const char* bytes : {"400000", "65536", "0"}) {
    SCOPED_TRACE(bytes);
    ProgramDir dir(false);
    const auto r = dir.run({"--headless", "--free-memory", bytes}, 30);
    // The console's DOS line break (LF CR) reaches the terminal as a newline.
    std::string message = show::kMemoryMessage;
    message.pop_back();
    message.erase(std::remove(message.begin(), message.end(), '\r'), message.end());
    EXPECT_EQ(r.out, message);
    EXPECT_EQ(r.status, show::kMemoryFailureStatus) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "intro.cfg"));
  }
}

TEST_F(Program, AWaitForAKeyNobodyGivesEndsWithStatus3) {
  ProgramDir dir(false);  // no intro.cfg: the device prompt waits
  const auto r = dir.run({"--headless"}, 60);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("--keys"), std::string::npos) << r.err;
}

struct PngInfo {
  png_uint_32 width = 0, height = 0, ppuX = 0, ppuY = 0;
};

PngInfo pngInfo(const std::filesystem::path& file) {
  const auto r = readPng(file);
  return {static_cast<png_uint_32>(r.image.width), static_cast<png_uint_32>(r.image.height), r.ppuX,
          r.ppuY};
}

TEST_F(Program, ScreenshotsAreTheSameEveryTime) {
  ProgramDir dir;
  const std::vector<std::string> args = {
      "--headless", "--stop-after-flips", "200",          "--screenshot", "1:a.png", "--screenshot",
      "200:b.png",  "--screenshot",       "0:prompt.png", "--png-dir",    "series",  "--png-every",
      "90"};
  const auto first = dir.run(args);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string a = readFile(dir / "a.png"), b = readFile(dir / "b.png");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  const auto info = pngInfo(dir / "b.png");
  EXPECT_EQ(info.width, 320u);
  EXPECT_EQ(info.height, 200u);
  EXPECT_EQ(info.ppuX, 6u);  // pixels 1.2 times as high as wide
  EXPECT_EQ(info.ppuY, 5u);
  // Flip 0 is power-on: the DOS prompt in text mode.
  const auto prompt = pngInfo(dir / "prompt.png");
  EXPECT_EQ(prompt.width, 720u);
  EXPECT_EQ(prompt.height, 400u);
  EXPECT_EQ(prompt.ppuX, 27u);
  EXPECT_EQ(prompt.ppuY, 20u);
  EXPECT_TRUE(std::filesystem::exists(dir / "series" / "refresh-0000090.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "series" / "refresh-0000180.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "series" / "refresh-0000001.png"));

  const auto second = dir.run(args);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(readFile(dir / "a.png"), a);
  EXPECT_EQ(readFile(dir / "b.png"), b);

  const auto scaled = dir.run({"--headless", "--stop-after-flips", "200", "--screenshot",
                               "200:c.png", "--png-scale", "640x480"});
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  EXPECT_EQ(pngInfo(dir / "c.png").width, 640u);
  EXPECT_EQ(pngInfo(dir / "c.png").ppuX, pngInfo(dir / "c.png").ppuY);
}

}  // namespace
}  // namespace tar::host
