// The progress line of a headless run on a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tar::host {

// "12.3 s of 60.0 s emulated, 14.2x real time, 3.6 s left" (the end part
// only when the end is known; the speed once some wall time has passed).
std::string progressText(std::int64_t emulatedNs, std::int64_t wallNs,
                         std::optional<std::int64_t> endNs);

class ProgressLine {
 public:
  // Writes to standard error, and only when it is a terminal.
  ProgressLine(std::optional<std::int64_t> endNs, std::int64_t wallStartNs);
  // Rewrites the line at most four times a second.
  void update(std::int64_t emulatedNs, std::int64_t wallNowNs);
  // Ends the line (a newline), if anything was written.
  void done();

 private:
  bool enabled_;
  std::optional<std::int64_t> endNs_;
  std::int64_t wallStartNs_;
  std::int64_t lastWriteNs_;
  bool written_ = false;
};

}  // namespace tar::host
