/*
 * Turns emulated and wall time into a status text and redraws it in place on standard error.
 * update() limits its own rate and notes that it has written, so that done() ends the line only
 * when there is one.
 */
#include "host/progress.h"

#include <unistd.h>

#include <cstdio>

namespace tar::host {

std::string progressText(std::int64_t emulatedNs, std::int64_t wallNs,
                         std::optional<std::int64_t> endNs) {
  char buffer[160];
  const double done = static_cast<double>(emulatedNs) / 1e9;
  int n = endNs ? std::snprintf(buffer, sizeof buffer, "%.1f s of %.1f s emulated", done,
                                static_cast<double>(*endNs) / 1e9)
                : std::snprintf(buffer, sizeof buffer, "%.1f s emulated", done);
  // Both must be positive, as speed is itself a divisor below: 10 s emulated in 2 s is 5.0x, and
  // an end at 60 s leaves 50 / 5 = 10.0 s.
  if (wallNs > 0 && emulatedNs > 0) {
    const double speed = static_cast<double>(emulatedNs) / static_cast<double>(wallNs);
    n += std::snprintf(buffer + n, sizeof buffer - n, ", %.1fx real time", speed);
    if (endNs) {
      const double left =
          static_cast<double>(*endNs > emulatedNs ? *endNs - emulatedNs : 0) / 1e9 / speed;
      std::snprintf(buffer + n, sizeof buffer - n, ", %.1f s left", left);
    }
  }
  return buffer;
}

ProgressLine::ProgressLine(std::optional<std::int64_t> endNs, std::int64_t wallStartNs)
    : enabled_(isatty(STDERR_FILENO) == 1),
      endNs_(endNs),
      wallStartNs_(wallStartNs),
      lastWriteNs_(wallStartNs) {}

void ProgressLine::update(std::int64_t emulatedNs, std::int64_t wallNowNs) {
  if (!enabled_ || wallNowNs - lastWriteNs_ < 250'000'000) return;
  lastWriteNs_ = wallNowNs;
  // Back to the line's start; the closing escape erases what a longer earlier text left.
  std::fprintf(stderr, "\r%s\x1b[K",
               progressText(emulatedNs, wallNowNs - wallStartNs_, endNs_).c_str());
  std::fflush(stderr);
  written_ = true;
}

void ProgressLine::done() {
  if (written_) std::fputc('\n', stderr);
  written_ = false;
}

}  // namespace tar::host
