// Where the built tarmelin says what: the show's own text (the prompt, the
// credits, "File create error.") on standard output, every message the host
// adds on standard error, naming the file as the user knows it and what to
// do about it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "program_dir.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

// A copy of tarmelin in `folder`/bin, with no program file beside it unless
// asked for: what it finds depends on the folder it runs in alone.
fs::path copyTarmelin(const fs::path& folder, bool withProgramFile) {
  fs::create_directories(folder / "bin");
  fs::copy_file(builtTarmelin(), folder / "bin" / "tarmelin");
  if (withProgramFile) fs::copy_file(builtProgramFile(), folder / "bin" / "tarmelin.exe");
  return folder / "bin" / "tarmelin";
}

TEST(Messages, TheHostsOnStandardErrorTheShowsOnStandardOutput) {
  if (!fs::exists(builtTarmelin()) || !fs::exists(builtProgramFile()))
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  struct Case {
    const char* name;
    // Sets up the folder; returns the program and the folder to run it in.
    std::function<std::pair<fs::path, fs::path>(const ProgramDir&)> setUp;
    std::vector<std::string> args;
    int status;
    std::string out;  // what standard output holds, or (with a leading '~') contains
    std::function<std::vector<std::string>(const ProgramDir&)> err;  // parts of the one line
    bool noConfigAfter = false;  // ended before the program could create intro.cfg
  };
  const Case cases[] = {
      {"no program file, and none beside the program: said before the prompt",
       [](const ProgramDir& d) {
         fs::remove(d / "tarmelin.exe");
         fs::remove(d / "intro.cfg");
         return std::pair{copyTarmelin(d / "elsewhere", false), d.path()};
       },
       {"--headless"},
       1,
       "",
       [](const ProgramDir& d) {
         const std::string here = fs::canonical(d.path()).string();
         return std::vector<std::string>{"tarmelin: tarmelin.exe ", "not found in " + here,
                                         " nor in " + here + "/elsewhere/bin", "./build.sh"};
       },
       true},
      {"a byte in intro.cfg that names no device",
       [](const ProgramDir& d) {
         std::ofstream(d / "intro.cfg", std::ios::trunc | std::ios::binary).put('\x07');
         return std::pair{builtTarmelin(), d.path()};
       },
       {"--headless", "--keys", "1:esc"},
       0,
       "~",
       [](const ProgramDir&) {
         return std::vector<std::string>{
             "intro.cfg holds 0x07, not an output device 0 to 4: no music; delete intro.cfg to "
             "choose again."};
       }},
      {"a WAV file in a folder that is not there, named as given",
       [](const ProgramDir& d) {
         return std::pair{builtTarmelin(), d.path()};
       },
       {"--headless", "--wav", "no/such/folder/a.wav", "--stop-after-flips", "1"},
       1,
       "",
       [](const ProgramDir&) {
         return std::vector<std::string>{"tarmelin: ", "no/such/folder/a.wav"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramDir dir;
    const auto [program, folder] = c.setUp(dir);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), program.string());
    const ProcessResult r = runProcess(args, folder, 120);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.out == "~") {
      EXPECT_EQ(r.out.find("tarmelin: "), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("intro.cfg"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const std::string& part : c.err(dir))
      EXPECT_NE(r.err.find(part), std::string::npos) << part << " in " << r.err;
    if (c.noConfigAfter) {
      EXPECT_FALSE(fs::exists(folder / "intro.cfg"));
    }
  }
}

TEST(Messages, WithoutADisplayTheWindowIsRefusedAtOnce) {
  if (!fs::exists(builtTarmelin()) || !fs::exists(builtProgramFile()))
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  ProgramDir dir(false);  // the device prompt would come first if the program started
  const struct {
    const char* name;
    const char* display;
    const char* says;
  } cases[] = {
      // As a shell without a display server has it: no variable names a
      // display or a video driver.
      {"nothing named", "DISPLAY", "tarmelin: no display"},
      // A display named that is not there is the one to blame, not the
      // driver SDL falls back to.
      {"a display not there", "DISPLAY=:65000",
       "tarmelin: no display to open a window on (the display DISPLAY names (\":65000\") cannot "
       "be opened)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A runtime folder of its own, where no Wayland server is.
    const auto r = dir.run({}, 30,
                           {c.display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                            "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + dir.path().string(),
                            // Under the sanitizers: the session bus client SDL loads to
                            // look for a display leaks, and is not ours.
                            std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") +
                                TAR_TEST_DATA_DIR + "/lsan.supp"});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir / "intro.cfg"));
    EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("offscreen"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(Messages, AFolderThatCannotTakeTheChoiceIsNamedWithTheSystemsReason) {
  if (!fs::exists(builtTarmelin()) || !fs::exists(builtProgramFile()))
    GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  ProgramDir dir(false);
  const fs::path program = copyTarmelin(dir / "elsewhere", true);
  // Root may create files anywhere but in the kernel's own folders.
  fs::path folder = "/sys";
  if (::geteuid() != 0) {
    folder = dir / "locked";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const ProcessResult r = runProcess({program.string(), "--headless"}, folder, 60);
  if (::geteuid() != 0) fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(r.status, 36);
  EXPECT_EQ(r.out, "File create error.");
  EXPECT_NE(r.err.find("tarmelin: intro.cfg cannot be created in " +
                       fs::canonical(folder).string() + ": "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace tar::host
