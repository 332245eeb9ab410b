// Keeps emulated time in step with the wall clock in the window.
//
// The show runs as fast as the host can until it is ahead of the wall clock,
// then sleeps. When the host falls behind (a slow stretch), emulated time
// runs ahead unthrottled until it has caught up, so that the show keeps its
// pace over the long run instead of drifting; only a lag longer than
// `kMaxLag` (the process was stopped, the machine suspended) is forgiven.
#pragma once

#include <cstdint>

namespace tar::host {

class Pacer {
 public:
  static constexpr std::int64_t kMaxLagNs = 1'000'000'000;

  // The wall-clock reading (any monotonic nanoseconds) at emulated time
  // `emulatedStartNs`; emulated time runs at 2 to the power `speedShift`
  // of the wall clock's pace (0: as the wall clock).
  Pacer(std::int64_t wallStartNs, std::int64_t emulatedStartNs = 0, int speedShift = 0)
      : wallBase_(wallStartNs), emulatedBase_(emulatedStartNs), speedShift_(speedShift) {}

  // The wall-clock time at which emulated time `emulatedNs` is due, seen at
  // wall time `wallNs` (in the past when behind). Sleeping to this absolute
  // deadline, not for a relative time, keeps the refreshes evenly spaced
  // whatever the work between them took.
  std::int64_t deadlineFor(std::int64_t emulatedNs, std::int64_t wallNs);
  // How long to sleep now (0 when behind) for the emulated clock at
  // `emulatedNs`, the wall clock at `wallNs`.
  std::int64_t sleepFor(std::int64_t emulatedNs, std::int64_t wallNs);
  // How far the emulated clock trails the wall clock (0 when ahead).
  std::int64_t lag(std::int64_t emulatedNs, std::int64_t wallNs) const;

 private:
  // Wall-clock time for emulated time `emulatedNs` past the base.
  std::int64_t wallFor(std::int64_t emulatedNs) const;

  std::int64_t wallBase_;
  std::int64_t emulatedBase_;
  int speedShift_;
};

// The host's monotonic clock (CLOCK_MONOTONIC) in nanoseconds, and a sleep
// on it until an absolute reading.
std::int64_t monotonicNs();
void sleepUntilNs(std::int64_t wallNs);

}  // namespace tar::host
