// Where a run keeps its files. From a terminal everything stays in the
// folder tarmelin runs in; started from the desktop's menu (--desktop) the
// device answer goes to the user's settings folder and F12 pictures to their
// pictures folder, so that nothing else lands in the home folder.
#pragma once

#include <filesystem>
#include <string>

namespace tar::host {

// The parts of the environment the folders come from (empty when unset).
struct FolderEnvironment {
  std::string home;         // HOME (on Windows USERPROFILE)
  std::string configHome;   // XDG_CONFIG_HOME
  std::string picturesDir;  // XDG_PICTURES_DIR
  // The system's own folders for settings and pictures where it names them
  // (on Windows the known folders: the roaming application data, as
  // %APPDATA%, and Pictures); before the rest when not empty.
  std::string systemSettings{};
  std::string systemPictures{};
  // This system's, in posix/ and windows/folder_environment.cpp.
  static FolderEnvironment current();
};

// Whether the program was started on its own, not from a terminal or a
// console in a folder: on Windows from Explorer (or a shortcut), which made
// a console for it alone; then it keeps its files as from the menu
// (--desktop). Elsewhere the menu entry says so itself, and this is false.
bool startedFromDesktop();

struct RunFolders {
  std::filesystem::path current;     // the DOS current directory: the device answer
  std::filesystem::path program;     // where the program file is found when not in `current`
  std::filesystem::path pictures;    // F12 pictures; made on the first one
  std::filesystem::path executable;  // the executable's own folder
};

// The program file's folder: the executable's own when the program file is
// there (a build tree), else the installed data folder, found from the
// executable's folder (so that any install prefix works).
std::filesystem::path programFolder(const std::filesystem::path& executableFolder);

// The system's settings folder's tarmelin (%APPDATA%\tarmelin), else
// $XDG_CONFIG_HOME/tarmelin, or ~/.config/tarmelin.
std::filesystem::path settingsFolder(const FolderEnvironment& env);
// The system's pictures folder, else $XDG_PICTURES_DIR (from the
// environment or the user's user-dirs.dirs), or ~/Pictures, with a
// tarmelin folder in it.
std::filesystem::path picturesFolder(const FolderEnvironment& env);

// The folders of a run from a terminal (`desktop` false: all the current
// folder) or from the menu. Throws HostFailure when the settings folder
// cannot be made.
RunFolders runFolders(bool desktop, const std::filesystem::path& executableFolder,
                      const FolderEnvironment& env);

}  // namespace tar::host
