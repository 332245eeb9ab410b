/*
 * Finds the program's folder from the system's own record of it, falling back to argv0 only when
 * that fails.
 */
#include "host/executable_folder.h"

#include <windows.h>

#include <string>

namespace tar::host {

std::filesystem::path executableFolder(const char* argv0) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) break;
    // A full buffer means the path was cut: 260 doubles to 520.
    if (n < name.size()) {
      name.resize(n);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
  std::error_code ec;
  return std::filesystem::absolute(argv0, ec).parent_path();
}

}  // namespace tar::host
