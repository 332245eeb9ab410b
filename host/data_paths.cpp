/*
 * Works out the folders of a run from the environment and the executable's place. Each lookup
 * takes the first source that gives a usable answer: the system's own folder, then the XDG
 * setting, then a default under the home folder. Only runFolders creates a folder, and only for a
 * start from the desktop.
 */
#include "host/data_paths.h"

#include <fstream>
#include <system_error>

#include "host/host_failure.h"

namespace tar::host {
namespace {

namespace fs = std::filesystem;

// The installed data folder as seen from the executable's folder; the build
// works it out from the install layout.
#ifndef TAR_DATA_FROM_PROGRAM
#define TAR_DATA_FROM_PROGRAM "../share/games/tarmelin"
#endif

constexpr const char* kProgramFile = "tarmelin.exe";

fs::path configHome(const FolderEnvironment& env) {
  // A relative XDG_CONFIG_HOME is ignored as if unset.
  if (!env.configHome.empty() && fs::path(env.configHome).is_absolute()) return env.configHome;
  return fs::path(env.home) / ".config";
}

// XDG_PICTURES_DIR as user-dirs.dirs writes it: a quoted path that is
// absolute or starts with $HOME/; empty when the file does not name one.
fs::path picturesFromUserDirs(const FolderEnvironment& env) {
  // If the file cannot be opened, the loop does not run and the result is empty.
  std::ifstream in(configHome(env) / "user-dirs.dirs");
  const std::string key = "XDG_PICTURES_DIR=\"";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0) continue;
    const auto end = line.find('"', key.size());
    if (end == std::string::npos) return {};
    const std::string value = line.substr(key.size(), end - key.size());
    // substr(6) drops "$HOME/", so "$HOME/Images" becomes Images under env.home. Any other
    // relative value gives an empty path, and picturesFolder falls back to Pictures.
    if (value.rfind("$HOME/", 0) == 0) return fs::path(env.home) / value.substr(6);
    if (fs::path(value).is_absolute()) return value;
    return {};
  }
  return {};
}

}  // namespace

fs::path programFolder(const fs::path& executableFolder) {
  std::error_code ec;
  // With the error code an unreadable folder counts as not holding the file instead of throwing.
  if (fs::exists(executableFolder / kProgramFile, ec)) return executableFolder;
  // With the default, /usr/bin becomes /usr/share/games/tarmelin; the ".." is resolved in the text
  // alone, without following symbolic links.
  return (executableFolder / TAR_DATA_FROM_PROGRAM).lexically_normal();
}

fs::path settingsFolder(const FolderEnvironment& env) {
  if (!env.systemSettings.empty()) return fs::path(env.systemSettings) / "tarmelin";
  return configHome(env) / "tarmelin";
}

fs::path picturesFolder(const FolderEnvironment& env) {
  if (!env.systemPictures.empty()) return fs::path(env.systemPictures) / "tarmelin";
  fs::path pictures = env.picturesDir;
  if (pictures.empty() || !pictures.is_absolute()) pictures = picturesFromUserDirs(env);
  if (pictures.empty()) pictures = fs::path(env.home) / "Pictures";
  return pictures / "tarmelin";
}

RunFolders runFolders(bool desktop, const fs::path& executableFolder,
                      const FolderEnvironment& env) {
  RunFolders folders{".", programFolder(executableFolder), ".", executableFolder};
  if (!desktop) return folders;
  folders.current = settingsFolder(env);
  folders.pictures = picturesFolder(env);
  std::error_code ec;
  // A folder that already exists is no error, so later runs pass here too. The pictures folder is
  // only named, not made.
  fs::create_directories(folders.current, ec);
  if (ec) {
    throw HostFailure(folders.current.string() +
                      ": the folder for the device choice cannot be made: " + ec.message());
  }
  return folders;
}

}  // namespace tar::host
