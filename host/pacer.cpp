#include "host/pacer.h"

#include <chrono>
#include <thread>

namespace tar::host {

std::int64_t Pacer::lag(std::int64_t emulatedNs, std::int64_t wallNs) const {
  const std::int64_t behind = (wallNs - wallBase_) - (emulatedNs - emulatedBase_);
  return behind > 0 ? behind : 0;
}

std::int64_t Pacer::sleepFor(std::int64_t emulatedNs, std::int64_t wallNs) {
  const std::int64_t ahead = (emulatedNs - emulatedBase_) - (wallNs - wallBase_);
  if (ahead >= 0) return ahead;
  if (-ahead > kMaxLagNs) {
    // Start counting afresh from here.
    wallBase_ = wallNs;
    emulatedBase_ = emulatedNs;
  }
  return 0;
}

std::int64_t monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void sleepNs(std::int64_t ns) {
  if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

}  // namespace tar::host
