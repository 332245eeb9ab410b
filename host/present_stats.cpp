/*
 * Counts presents and the intervals between them, and about once a second writes a line with their
 * mean, spread, maximum and the CPU share. presented and tick both lock the mutex and run
 * tickLocked, which prints and resets once a second has passed. Nothing is printed between such
 * calls, and current takes no lock itself.
 */
#include "host/present_stats.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace tar::host {

std::int64_t processCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

PresentStats::PresentStats(std::ostream& out, std::string path)
    : out_(out), path_(std::move(path)) {}

void PresentStats::presented(std::int64_t wallNs) {
  std::lock_guard lock(mutex_);
  // Runs before counting, so a present that closes a second belongs to the next one.
  tickLocked(wallNs);
  ++presents_;
  if (lastPresentNs_ >= 0) {
    const double ms = static_cast<double>(wallNs - lastPresentNs_) / 1e6;
    ++intervals_;
    sumMs_ += ms;
    sumSquaresMs_ += ms * ms;
    maxMs_ = std::max(maxMs_, ms);
  }
  lastPresentNs_ = wallNs;
}

PresentStats::Second PresentStats::current(std::int64_t wallNs, std::int64_t cpuNs) const {
  Second s;
  s.presents = presents_;
  if (intervals_ > 0) {
    s.meanMs = sumMs_ / intervals_;
    // Variance as mean of squares less squared mean: 16 and 18 ms give 290 - 289 = 1, so 1 ms.
    // Rounding can make it slightly negative, hence the clamp.
    s.sdMs = std::sqrt(std::max(0.0, sumSquaresMs_ / intervals_ - s.meanMs * s.meanMs));
    s.maxMs = maxMs_;
  }
  if (wallNs > secondStartNs_ && secondStartNs_ >= 0) {
    s.cpuPercent = 100.0 * static_cast<double>(cpuNs - cpuStartNs_) /
                   static_cast<double>(wallNs - secondStartNs_);
  }
  return s;
}

void PresentStats::tick(std::int64_t wallNs) {
  std::lock_guard lock(mutex_);
  tickLocked(wallNs);
}

void PresentStats::tickLocked(std::int64_t wallNs) {
  if (secondStartNs_ < 0) {
    secondStartNs_ = wallNs;
    cpuStartNs_ = processCpuNs();
    return;
  }
  if (wallNs - secondStartNs_ < 1'000'000'000) return;
  const std::int64_t cpu = processCpuNs();
  const Second s = current(wallNs, cpu);
  char line[200];
  std::snprintf(line, sizeof line,
                "tarmelin: stats (%s): %d presents, interval %.2f ms mean, %.2f ms sd, %.2f ms "
                "max; cpu %.1f%%\n",
                path_.c_str(), s.presents, s.meanMs, s.sdMs, s.maxMs, s.cpuPercent);
  out_ << line << std::flush;
  secondStartNs_ = wallNs;
  cpuStartNs_ = cpu;
  // lastPresentNs_ is kept, so an interval crossing the boundary counts in the new second.
  presents_ = intervals_ = 0;
  sumMs_ = sumSquaresMs_ = maxMs_ = 0;
}

}  // namespace tar::host
