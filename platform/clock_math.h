// Exact conversions between emulated nanoseconds and the machine's clocks (the
// VGA dot clock, the timer's input clock), in 64-bit integers without drift.
#pragma once

#include <cstdint>

namespace tar::platform::clock {

// floor(t * num / den) for t >= 0, with num and den below 2^31.
constexpr std::int64_t mulDivFloor(std::int64_t t, std::int64_t num, std::int64_t den) {
  return (t / den) * num + (t % den) * num / den;
}
// ceil(t * num / den) for t >= 0, with num and den below 2^31.
constexpr std::int64_t mulDivCeil(std::int64_t t, std::int64_t num, std::int64_t den) {
  return (t / den) * num + ((t % den) * num + den - 1) / den;
}

// The dot clock runs at 25.175 MHz: 1007 dots every 40,000 ns.
inline constexpr std::int64_t kDotsPerUnit = 1007;
inline constexpr std::int64_t kNsPerUnit = 40000;
// Dots completed at time t.
constexpr std::int64_t dotsAt(std::int64_t ns) { return mulDivFloor(ns, kDotsPerUnit, kNsPerUnit); }
// The first nanosecond at which `dots` dots are complete.
constexpr std::int64_t nsOfDot(std::int64_t dots) { return mulDivCeil(dots, kNsPerUnit, kDotsPerUnit); }

// The timer's input clock: 1,193,181 Hz.
inline constexpr std::int64_t kPitClockHz = 1193181;
inline constexpr std::int64_t kNsPerSecond = 1000000000;
constexpr std::int64_t pitClocksAt(std::int64_t ns) { return mulDivFloor(ns, kPitClockHz, kNsPerSecond); }
constexpr std::int64_t nsOfPitClock(std::int64_t clocks) {
  return mulDivCeil(clocks, kNsPerSecond, kPitClockHz);
}

// Reads at t0, t0 + p, t0 + 2p, ...: the index of the first one at or after t.
constexpr std::int64_t firstReadAtOrAfter(std::int64_t t0, std::int64_t p, std::int64_t t) {
  return t <= t0 ? 0 : (t - t0 + p - 1) / p;
}

}  // namespace tar::platform::clock
