// A working folder for runs of the built tarmelin: the built program file
// copied in, and an intro.cfg choosing the output device (0, no music, unless
// told) so that no prompt waits.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace tar::host {

inline std::filesystem::path builtTarmelin() {
  return std::filesystem::path(TAR_BUILD_DIR) / "tarmelin";
}
inline std::filesystem::path builtProgramFile() {
  return std::filesystem::path(TAR_BUILD_DIR) / "tarmelin.exe";
}

// The runs of four or more printable ASCII characters of the credits box
// (the rest is box drawing, which reaches the terminal as UTF-8).
std::vector<std::string> creditsStretches();

class ProgramDir {
 public:
  explicit ProgramDir(bool withConfig = true, char device = 0) {
    std::filesystem::copy_file(builtProgramFile(), dir_.path() / "tarmelin.exe");
    if (withConfig) {
      std::ofstream(dir_.path() / "intro.cfg", std::ios::binary).put(device);
    }
  }
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir_.path() / name; }

  // Runs tarmelin here with `args`.
  ProcessResult run(std::vector<std::string> args, double seconds = 300,
                    const std::vector<std::string>& environment = {}) const {
    args.insert(args.begin(), builtTarmelin().string());
    return runProcess(args, dir_.path(), seconds, environment);
  }

 private:
  TempDir dir_;
};

}  // namespace tar::host
