// The device prompt of the built tarmelin: a run that ends while it waits
// leaves no empty intro.cfg behind, and an empty one found at start holds no
// choice, so the prompt comes again and the answer goes into it.
#include <gtest/gtest.h>

#include "program_dir.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

constexpr char kPrompt[] = "Please select output device:";

class DevicePrompt : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(builtTarmelin()) || !fs::exists(builtProgramFile()))
      GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  }
};

TEST_F(DevicePrompt, ARunEndedWhileItWaitsLeavesNoEmptyFile) {
  for (const bool emptyBefore : {false, true}) {
    SCOPED_TRACE(emptyBefore ? "an empty intro.cfg before" : "no intro.cfg before");
    ProgramDir dir(false);
    if (emptyBefore) std::ofstream(dir / "intro.cfg");
    fs::create_directory(dir / "other");
    std::ofstream(dir / "empty.txt");
    // Headless without keys: the prompt waits for a key that cannot come.
    const auto r = dir.run({"--headless"}, 60);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.out.find(kPrompt), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "intro.cfg"));
    // Only that file: the rest of the folder is as it was.
    EXPECT_TRUE(fs::exists(dir / "empty.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "other"));
  }
}

TEST_F(DevicePrompt, AnEmptyFileIsAskedAgainAndTheAnswerWrittenIntoIt) {
  ProgramDir dir(false);
  std::ofstream(dir / "intro.cfg");
  const auto r = dir.run({"--headless", "--keys", "0:3,1:esc"}, 120);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(kPrompt), std::string::npos) << r.out;
  EXPECT_EQ(readFile(dir / "intro.cfg"), "\x03");
  // The next run takes the answer without asking.
  const auto again = dir.run({"--headless", "--keys", "1:esc"}, 120);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find(kPrompt), std::string::npos) << again.out;
}

}  // namespace
}  // namespace tar::host
