// What the built tarmelin writes, under the faults a launcher or a user can
// bring: closed standard streams, mistyped or failing runs, names that are
// the program's own inputs, outputs asked for that never come.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_dir.h"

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

}  // namespace
}  // namespace tar::host
