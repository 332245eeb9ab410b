// The program run in this process on a fresh emulated PC whose current
// directory is a folder of the test's own, as the headless host runs it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tar::robust {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
// The program file the build wrote.
std::vector<std::uint8_t> BuiltProgramFile();

// A fresh folder, removed afterwards (kept when TARMELIN_KEEP_TEMP is set).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Every entry of a folder: its kind and its bytes (or a link's target).
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir);

struct RunResult {
  // The process status; kFlipLimit when the show was still going after the
  // limit, kNoKey when it waited for a key that never came.
  int status = 0;
  std::string console;                // what reached standard output, UTF-8
  std::string errors;                 // what reached standard error, UTF-8
  std::vector<std::string> warnings;  // the module player's messages
  bool musicLoaded = false;
  std::uint64_t flips = 0;
};
inline constexpr int kFlipLimit = -1;
inline constexpr int kNoKey = -2;

struct RunPlan {
  std::map<std::uint64_t, std::vector<std::uint16_t>> keys;  // by flip; 0: at power-on
  std::uint64_t flipLimit = 20000;
};

RunResult RunIn(const std::filesystem::path& dir, const RunPlan& plan);

}  // namespace tar::robust
