/*
 * Turns emulated time into wall-clock deadlines from a pair of base readings and a power-of-two
 * speed. sleepFor() goes through deadlineFor(), which may move both bases, while lag() only reads
 * them. When the wall readings come from monotonicNs(), a deadline can go straight to
 * sleepUntilNs(), which waits on the same clock.
 */
#include "host/pacer.h"

#include <time.h>

#include <cerrno>

namespace tar::host {

std::int64_t Pacer::wallFor(std::int64_t emulatedNs) const {
  const std::int64_t elapsed = emulatedNs - emulatedBase_;
  // With a shift of 1, 10 ns of emulated time last 5 ns on the wall; with -1 they last 20 ns.
  return speedShift_ >= 0 ? elapsed >> speedShift_ : elapsed * (std::int64_t{1} << -speedShift_);
}

std::int64_t Pacer::lag(std::int64_t emulatedNs, std::int64_t wallNs) const {
  const std::int64_t behind = (wallNs - wallBase_) - wallFor(emulatedNs);
  return behind > 0 ? behind : 0;
}

std::int64_t Pacer::deadlineFor(std::int64_t emulatedNs, std::int64_t wallNs) {
  const std::int64_t deadline = wallBase_ + wallFor(emulatedNs);
  // Both bases move together, or the next deadline would mix old and new readings. A lag of
  // exactly kMaxLagNs is still caught up.
  if (wallNs - deadline > kMaxLagNs) {
    // Start counting afresh from here.
    wallBase_ = wallNs;
    emulatedBase_ = emulatedNs;
    return wallNs;
  }
  return deadline;
}

std::int64_t Pacer::sleepFor(std::int64_t emulatedNs, std::int64_t wallNs) {
  const std::int64_t ahead = deadlineFor(emulatedNs, wallNs) - wallNs;
  return ahead > 0 ? ahead : 0;
}

namespace {

timespec toTimespec(std::int64_t ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return t;
}

}  // namespace

std::int64_t monotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleepUntilNs(std::int64_t wallNs) {
  const timespec t = toTimespec(wallNs);
  // The deadline is absolute, so a sleep cut short by a signal resumes with the same `t` and does
  // not grow longer.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

}  // namespace tar::host
