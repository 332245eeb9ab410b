/*
 * Checks which folders the program uses for its settings, pictures and program file, given folder
 * values passed in as arguments. settingsFolder, picturesFolder and programFolder each answer for
 * one folder; runFolders answers for all three, its first argument telling a start from the
 * desktop (true) from one in a terminal (false). Tests that create files do so under a TempDir,
 * and the order of steps matters there, since each expectation depends on what has been written so
 * far.
 */
#include "host/data_paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/host_failure.h"
#include "temp_dir.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

TEST(DataPaths, SettingsFolderFollowsXdgConfigHome) {
  // The strings are the home, configuration and pictures folders, in that order; an empty one
  // counts as unset.
  EXPECT_EQ(settingsFolder({"/home/a", "/cfg", ""}), fs::path("/cfg/tarmelin"));
  // Unset, or relative (which the base directory rules say to ignore).
  EXPECT_EQ(settingsFolder({"/home/a", "", ""}), fs::path("/home/a/.config/tarmelin"));
  EXPECT_EQ(settingsFolder({"/home/a", "cfg", ""}), fs::path("/home/a/.config/tarmelin"));
}

TEST(DataPaths, PicturesFolderFromTheEnvironmentTheUserDirsFileOrPictures) {
  TempDir home;
  const std::string h = home.path().string();
  EXPECT_EQ(picturesFolder({h, "", "/shots"}), fs::path("/shots/tarmelin"));
  // Must come before user-dirs.dirs is written, as this is the fallback for when there is no such
  // file.
  EXPECT_EQ(picturesFolder({h, "", ""}), home.path() / "Pictures/tarmelin");
  fs::create_directories(home.path() / ".config");
  {
    // The inner block closes the stream, so the text is on disk before picturesFolder reads it.
    // $HOME must become the home passed in.
    std::ofstream dirs(home.path() / ".config/user-dirs.dirs");
    dirs << "# written by xdg-user-dirs-update\n"
         << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
         << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  }
  EXPECT_EQ(picturesFolder({h, "", ""}), home.path() / "Bilder/tarmelin");
  EXPECT_EQ(picturesFolder({h, "", "/shots"}), fs::path("/shots/tarmelin"));
  {
    // Opening the file again empties it, so the Bilder entry is gone.
    std::ofstream dirs(home.path() / ".config/user-dirs.dirs");
    dirs << "XDG_PICTURES_DIR=\"/srv/pictures\"\n";
  }
  EXPECT_EQ(picturesFolder({h, "", ""}), fs::path("/srv/pictures/tarmelin"));
}

// Where the system names its own folders (Windows' known folders), they
// come before the environment's, and from the desktop the device choice
// is kept there.
TEST(DataPaths, TheSystemsOwnFoldersComeFirst) {
  TempDir home, appData;
  // Every source is filled in at once, so the results show which wins: /cfg and /shots must lose.
  const FolderEnvironment env{home.path().string(), "/cfg", "/shots", appData.path().string(),
                              "/users/a/Pictures"};
  EXPECT_EQ(settingsFolder(env), appData.path() / "tarmelin");
  EXPECT_EQ(picturesFolder(env), fs::path("/users/a/Pictures/tarmelin"));
  const RunFolders f = runFolders(true, "/usr/games", env);
  EXPECT_EQ(f.current, appData.path() / "tarmelin");
  EXPECT_TRUE(fs::is_directory(f.current));
  EXPECT_EQ(f.pictures, fs::path("/users/a/Pictures/tarmelin"));
  EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST(DataPaths, ProgramFileBesideTheExecutableElseInTheDataFolder) {
  TempDir root;
  const fs::path bin = root.path() / "games";
  fs::create_directories(bin);
  // The data folder is worked out from the parent of bin and returned though it was never created.
  EXPECT_EQ(programFolder(bin), root.path() / "share/games/tarmelin");
  std::ofstream(bin / "tarmelin.exe") << "MZ";
  EXPECT_EQ(programFolder(bin), bin);
}

TEST(DataPaths, FromATerminalEverythingStaysInTheCurrentFolder) {
  TempDir home;
  const RunFolders f = runFolders(false, "/usr/games", {home.path().string(), "", ""});
  EXPECT_EQ(f.current, fs::path("."));
  EXPECT_EQ(f.pictures, fs::path("."));
  EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST(DataPaths, FromTheMenuTheSettingsFolderIsMadeAndPicturesWaitForTheFirst) {
  TempDir home;
  const RunFolders f = runFolders(true, "/usr/games", {home.path().string(), "", ""});
  EXPECT_EQ(f.current, home.path() / ".config/tarmelin");
  EXPECT_TRUE(fs::is_directory(f.current));
  EXPECT_EQ(f.pictures, home.path() / "Pictures/tarmelin");
  // Only the path is worked out at the start; not even its parent is made.
  EXPECT_FALSE(fs::exists(home.path() / "Pictures"));
  EXPECT_EQ(f.program, fs::path("/usr/share/games/tarmelin"));

  // A file where the settings folder should be: said, naming it.
  TempDir blocked;
  // A plain file cannot hold a subfolder, so creating .config/tarmelin has to fail.
  std::ofstream(blocked.path() / ".config") << "";
  try {
    runFolders(true, "/usr/games", {blocked.path().string(), "", ""});
    FAIL() << "no failure";
  } catch (const HostFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find((blocked.path() / ".config/tarmelin").string()),
              std::string::npos)
        << failure.what();
  }
}

}  // namespace
}  // namespace tar::host
