// The real program with odd things named intro.cfg: each is told once on
// the console, means no music, and is left exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/bios.h"
#include "program_run.h"

namespace tar::robust {
namespace {

namespace fs = std::filesystem;

TEST(BadConfig, IsToldOnceMeansNoMusicAndStaysAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;
    const char* message;  // nullptr: nothing is said
    bool music;
  };
  const Case cases[] = {
      {"a folder", [](const TempDir& d) { fs::create_directory(d / "intro.cfg"); },
       "intro.cfg cannot be read: no music; delete intro.cfg to choose again.", false},
      {"a FIFO", [](const TempDir& d) { ::mkfifo((d / "intro.cfg").c_str(), 0600); },
       "intro.cfg cannot be read: no music; delete intro.cfg to choose again.", false},
      {"a dangling link", [](const TempDir& d) { fs::create_symlink("gone.cfg", d / "intro.cfg"); },
       "intro.cfg cannot be read: no music; delete intro.cfg to choose again.", false},
      {"a byte above 4", [](const TempDir& d) { WriteBytes(d / "intro.cfg", {5}); },
       "intro.cfg holds 0x05, not an output device 0 to 4: no music; delete intro.cfg to choose "
       "again.",
       false},
      {"the digit 1", [](const TempDir& d) { WriteBytes(d / "intro.cfg", {'1'}); },
       "intro.cfg holds 0x31, not an output device 0 to 4: no music; delete intro.cfg to choose "
       "again.",
       false},
      {"a link to another file",
       [](const TempDir& d) {
         WriteBytes(d / "notes.txt", {'k', 'e', 'e', 'p'});
         fs::create_symlink("notes.txt", d / "intro.cfg");
       },
       "intro.cfg holds 0x6B, not an output device 0 to 4: no music; delete intro.cfg to choose "
       "again.",
       false},
      // The program itself reads an empty file as device 0; the tarmelin
      // host removes one before the program starts, so that it asks again
      // (tests/host/device_prompt_test.cpp).
      {"empty", [](const TempDir& d) { WriteBytes(d / "intro.cfg", {}); }, nullptr, false},
      {"device 1 and more bytes",
       [](const TempDir& d) {
         WriteBytes(d / "intro.cfg", {1, 9, 9});
       },
       nullptr, true},
  };
  const auto program = BuiltProgramFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "tarmelin.exe", program);
    c.make(dir);
    const auto before = Snapshot(dir.path());
    const RunResult r = RunIn(dir.path(), {{{1, {platform::key::kEsc}}}});
    EXPECT_EQ(r.status, 0);
    // Told on standard error; standard output holds the show's own text only.
    EXPECT_EQ(r.errors, c.message ? std::string(c.message) + "\n" : "") << r.errors;
    EXPECT_EQ(r.console.find("intro.cfg"), std::string::npos) << r.console;
    EXPECT_EQ(r.musicLoaded, c.music);
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST(BadConfig, AFolderThatCannotTakeANewFileEndsTheProgramBeforeAnythingElse) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may create files in any folder";
  TempDir dir;
  WriteBytes(dir / "tarmelin.exe", BuiltProgramFile());
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const RunResult r = RunIn(dir.path(), {});
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(r.status, 36);
  EXPECT_EQ(r.console, "File create error.");
  EXPECT_FALSE(fs::exists(dir / "intro.cfg"));
}

}  // namespace
}  // namespace tar::robust
