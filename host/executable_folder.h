// The folder the running program was started from (where the program file
// lies beside it).
#pragma once

#include <filesystem>

namespace tar::host {

// `argv0` is the fallback when the system cannot say.
std::filesystem::path executableFolder(const char* argv0);

}  // namespace tar::host
