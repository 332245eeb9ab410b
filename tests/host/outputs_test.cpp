// What the built tarmelin writes, under the faults a launcher or a user can
// bring: closed standard streams, mistyped or failing runs, names that are
// the program's own inputs, outputs asked for that never come.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "program_dir.h"
#include "temp_dir.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

class Outputs : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(builtTarmelin()) || !fs::exists(builtProgramFile()))
      GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  }
};

// Runs tarmelin in `dir` through the shell, with the redirections
// `closing` (say ">&-") applied to it.
ProcessResult runWithClosed(const ProgramDir& dir, const std::string& closing,
                            std::vector<std::string> args) {
  args.insert(args.begin(),
              {"sh", "-c", "exec \"$0\" \"$@\" " + closing, builtTarmelin().string()});
  return runProcess(args, dir.path(), 120);
}

TEST_F(Outputs, ClosedStandardStreamsLeaveEveryFileAsWithThemOpen) {
  // Answered at the prompt (the console text then goes out while the
  // answer's file is open), or a saved choice that is no device (a message
  // on the program's standard error while the dump and the WAV are open).
  const std::vector<std::string> args = {
      "--headless", "--stop-after-flips", "40", "--dump-flips", "d.bin", "--wav", "a.wav", "--keys",
      "0:3"};
  for (const std::string config : {"", "\x07"}) {
    SCOPED_TRACE(config.empty() ? "the prompt answered" : "a saved choice that is no device");
    auto prepare = [&](const ProgramDir& dir) {
      if (!config.empty()) std::ofstream(dir / "intro.cfg", std::ios::binary) << config;
    };
    ProgramDir open(false);
    prepare(open);
    const auto reference = runWithClosed(open, "", args);
    ASSERT_EQ(reference.status, 0) << reference.err;
    for (const std::string closing : {"<&-", ">&-", "2>&-", ">&- 2>&-", "<&- >&- 2>&-"}) {
      SCOPED_TRACE(closing);
      ProgramDir dir(false);
      prepare(dir);
      const auto r = runWithClosed(dir, closing, args);
      EXPECT_EQ(r.status, 0) << r.err;
      for (const char* file : {"d.bin", "a.wav", "intro.cfg"}) {
        EXPECT_TRUE(readFile(dir / file) == readFile(open / file)) << file << " differs";
      }
    }
  }
}

// The entries of `folder` (names), for "nothing else was made".
std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Outputs, AFailedOrCutShortRunLeavesTheEarlierFileAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> files;  // made before, and to be as they were after
    bool killed = false;             // ended by SIGKILL while under way, else left to fail
    bool noEncoder = false;          // no ffmpeg to be found at all
  };
  const Case cases[] = {
      // As ffmpeg does with an option it refuses (a bad --preset): the
      // output is opened, and then it fails.
      {"an encoder that fails after opening its output",
       {"--record", "a.mp4", "--duration", "5", "--wav", "a.wav"},
       {"a.mp4"}},
      {"a run killed while writing",
       {"--headless", "--duration", "100000", "--wav", "a.wav", "--dump-flips", "d.bin",
        "--screenshot", "100000:a.png"},
       {"a.wav", "d.bin", "a.png"},
       true},
      // The WAV made, then the encoder cannot start.
      {"a run that cannot start",
       {"--wav", "a.wav", "--record", "a.mkv", "--duration", "5"},
       {"a.wav"},
       false,
       true},
  };
  TempDir stub, empty;
  {
    std::ofstream script(stub.path() / "ffmpeg");
    script << "#!/bin/sh\nfor a; do out=$a; done\necho opened > \"${out#file:}\"\nexit 1\n";
  }
  fs::permissions(stub.path() / "ffmpeg", fs::perms::owner_all);
  const std::string path = "PATH=" + stub.path().string() + ":" + std::getenv("PATH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir dir(true, 1);
    for (const auto& file : c.files) std::ofstream(dir / file) << "earlier " << file;
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), builtTarmelin().string());
    Process run(args, dir.path(), {c.noEncoder ? "PATH=" + empty.path().string() : path});
    if (c.killed) {
      // Once the run has written a good deal.
      std::this_thread::sleep_for(std::chrono::seconds(2));
      ASSERT_TRUE(run.running()) << run.errorsSoFar();
      ::kill(-run.pid(), SIGKILL);
    }
    const auto r = run.wait(60);
    EXPECT_FALSE(r.timedOut);
    EXPECT_NE(r.status, 0);
    if (!c.killed) {
      EXPECT_NE(r.err.find("tarmelin: "), std::string::npos) << r.err;
    }
    for (const auto& file : c.files) {
      const std::string now = readFile(dir / file);
      EXPECT_TRUE(now == "earlier " + file) << file << " now holds " << now.size() << " bytes";
    }
  }
}

TEST_F(Outputs, AnOutputThatIsAnInputOrAnotherOutputIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    const char* named;  // the file the message names
  };
  const Case cases[] = {
      {{"--wav", "tarmelin.exe"}, "tarmelin.exe"},
      {{"--dump-flips", "intro.cfg"}, "intro.cfg"},
      // The emulated DOS finds names in any case.
      {{"--wav", "INTRO.CFG"}, "INTRO.CFG"},
      {{"--dump-flips", "./sub/../TarMelin.Exe"}, "TarMelin.Exe"},
      // Through a link, and through another name of the same file.
      {{"--dump-flips", "link.bin"}, "link.bin"},
      {{"--wav", "hard.wav"}, "hard.wav"},
      {{"--wav", builtTarmelin().string()}, "tarmelin"},
      // Two outputs of the same run.
      {{"--wav", "a.out", "--dump-flips", "sub/../a.out"}, "a.out"},
      {{"--screenshot", "1:a.png", "--screenshot", "2:a.png"}, "a.png"},
      {{"--record", "a.mkv", "--dump-flips", "a.mkv"}, "a.mkv"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    ProgramDir dir(true, 1);
    fs::create_directory(dir / "sub");
    fs::create_symlink("intro.cfg", dir / "link.bin");
    fs::create_hard_link(dir / "tarmelin.exe", dir / "hard.wav");
    const std::string program = readFile(dir / "tarmelin.exe");
    const std::string self = readFile(builtTarmelin());
    const auto before = entriesOf(dir.path());
    std::vector<std::string> args = {"--headless", "--keys", "0:esc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = dir.run(args, 60);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(std::string("tarmelin: ")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "the program ran";
    EXPECT_TRUE(readFile(dir / "intro.cfg") == "\x01") << "intro.cfg changed";
    EXPECT_TRUE(readFile(dir / "tarmelin.exe") == program);
    EXPECT_TRUE(readFile(builtTarmelin()) == self);
    EXPECT_EQ(entriesOf(dir.path()), before);
  }
}

// A device that takes no more (as a full disk): the output is named, the
// full disk said as such, once, and the run fails.
TEST_F(Outputs, AFailingWriteIsToldOnceAndAFullDiskNamed) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* option : {"--dump-flips", "--wav"}) {
    SCOPED_TRACE(option);
    ProgramDir dir(true, 1);
    const auto r = dir.run({"--headless", "--stop-after-flips", "300", option, "/dev/full"}, 60);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string said = "tarmelin: /dev/full: write failed (the disk is full)\n";
    EXPECT_EQ(r.err, said);
  }
  // A picture or an export at a flip, into a folder that is not there.
  for (const auto& [option, value, file] :
       {std::tuple{"--screenshot", "5:none/a.png", "none/a.png"},
        std::tuple{"--export-palette", "5:none/a.gpl", "none/a.gpl"},
        std::tuple{"--export-pages", "5:none/pg", "none/pg-shown.png"}}) {
    SCOPED_TRACE(option);
    ProgramDir dir(true, 1);
    const auto r = dir.run({"--headless", "--stop-after-flips", "10", option, value}, 60);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, std::string("tarmelin: ") + file + ": cannot be created (no such folder)\n");
  }
}

TEST_F(Outputs, AScreenshotOrExportNeverTakenIsAFailure) {
  struct Case {
    std::vector<std::string> args;
    const char* missed;  // the file never written
    int status = 1;
    bool prompt = false;  // no intro.cfg: the device prompt waits
  };
  const Case cases[] = {
      {{"--stop-after-flips", "10", "--screenshot", "50:a.png"}, "a.png"},
      {{"--stop-after-flips", "10", "--screenshot", "5:b.png", "--screenshot", "50:a.png"},
       "a.png"},
      {{"--duration", "1", "--screenshot", "100000:a.png"}, "a.png"},
      // The program's own end (after the finale) comes first.
      {{"--keys", "0:esc", "--screenshot", "100000:a.png"}, "a.png"},
      // A run that failed already keeps its own status.
      {{"--screenshot", "50:a.png"}, "a.png", 3, true},
      // Exports of flips never reached, likewise.
      {{"--stop-after-flips", "10", "--export-palette", "50:a.gpl"}, "a.gpl"},
      {{"--stop-after-flips", "10", "--export-pages", "50:pg"}, "pg"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    ProgramDir dir(!c.prompt);
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = dir.run(args, 120);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(std::string("tarmelin: ") + c.missed), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" never taken: the run ended at flip "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / c.missed));
  }
  // A screenshot taken, the rest of the run as before.
  ProgramDir dir;
  const auto r = dir.run({"--headless", "--stop-after-flips", "10", "--screenshot", "5:b.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "b.png"));
}

}  // namespace
}  // namespace tar::host
