// Where the folders come from on POSIX systems: the environment, as the
// XDG base directory rules name it; the menu entry passes --desktop.
#include <cstdlib>

#include "host/data_paths.h"

namespace tar::host {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

FolderEnvironment FolderEnvironment::current() {
  return {variable("HOME"), variable("XDG_CONFIG_HOME"), variable("XDG_PICTURES_DIR"), "", ""};
}

bool startedFromDesktop() { return false; }

}  // namespace tar::host
