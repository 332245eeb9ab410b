// Where the folders come from on Windows: the user's known folders for the
// roaming application data (%APPDATA%) and Pictures, and whether Explorer
// started the program (it then has a console of its own, which nothing
// else is attached to).
#include <windows.h>
// (after windows.h)
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <filesystem>

#include "host/data_paths.h"

namespace tar::host {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The known folder `id`, or nothing where the system has none.
std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path) {
    folder = std::filesystem::path(path).string();
  }
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

FolderEnvironment FolderEnvironment::current() {
  return {variable("USERPROFILE"), "", "", knownFolder(FOLDERID_RoamingAppData),
          knownFolder(FOLDERID_Pictures)};
}

bool startedFromDesktop() {
  // From a console (cmd, PowerShell, a terminal) its shell is attached too;
  // without a console (a pipe, a service) the list is empty.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace tar::host
