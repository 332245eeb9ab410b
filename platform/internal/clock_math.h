// Exact conversions between emulated nanoseconds and the machine's clocks (the
// VGA dot clock, the timer's input clock), in 64-bit integers without drift.
#pragma once

#include <cstdint>
#include <numeric>

#include "platform/refresh_rate.h"

namespace tar::platform::clock {

// floor(t * num / den) for t >= 0, with num and den below 2^31.
constexpr std::int64_t mulDivFloor(std::int64_t t, std::int64_t num, std::int64_t den) {
  return (t / den) * num + (t % den) * num / den;
}
// ceil(t * num / den) for t >= 0, with num and den below 2^31.
constexpr std::int64_t mulDivCeil(std::int64_t t, std::int64_t num, std::int64_t den) {
  return (t / den) * num + ((t % den) * num + den - 1) / den;
}

// The dot clock in lowest terms: 1007 dots every 40,000 ns at 25.175 MHz.
inline constexpr std::int64_t kDotsPerUnit =
    kDotClockHz / std::gcd(kDotClockHz, std::int64_t{1'000'000'000});
inline constexpr std::int64_t kNsPerUnit =
    std::int64_t{1'000'000'000} / std::gcd(kDotClockHz, std::int64_t{1'000'000'000});
static_assert(kDotsPerUnit == 1007 && kNsPerUnit == 40000);
// Dots completed at time t.
constexpr std::int64_t dotsAt(std::int64_t ns) { return mulDivFloor(ns, kDotsPerUnit, kNsPerUnit); }
// The first nanosecond at which `dots` dots are complete.
constexpr std::int64_t nsOfDot(std::int64_t dots) {
  return mulDivCeil(dots, kNsPerUnit, kDotsPerUnit);
}

// The timer's input clock: 1,193,181 Hz.
inline constexpr std::int64_t kPitClockHz = 1193181;
inline constexpr std::int64_t kNsPerSecond = 1000000000;
constexpr std::int64_t pitClocksAt(std::int64_t ns) {
  return mulDivFloor(ns, kPitClockHz, kNsPerSecond);
}
constexpr std::int64_t nsOfPitClock(std::int64_t clocks) {
  return mulDivCeil(clocks, kNsPerSecond, kPitClockHz);
}

// ceil(a / p) for a >= 0 and p > 0; in 32 bits when both fit, as they do
// for the spans between two events (32-bit division is much the quicker).
constexpr std::int64_t divCeil(std::int64_t a, std::int64_t p) {
  if (a < (std::int64_t{1} << 31) && p < (std::int64_t{1} << 31)) {
    return static_cast<std::uint32_t>(a + p - 1) / static_cast<std::uint32_t>(p);
  }
  return (a + p - 1) / p;
}

// The spacing p > 0 of reads at t0, t0 + p, t0 + 2p, ..., with a division by
// p through a multiplication (exact for 32-bit numerators: the reciprocal
// method of Lemire, Kaser and Kurz).
class ReadSpacing {
 public:
  explicit constexpr ReadSpacing(std::int64_t p)
      : p_(p),
        reciprocal_(p > 1 && p < (std::int64_t{1} << 31)
                        ? ~std::uint64_t{0} / static_cast<std::uint64_t>(p) + 1
                        : 0) {}
  constexpr std::int64_t p() const { return p_; }
  // ceil(a / p) for a >= 0.
  constexpr std::int64_t divCeil(std::int64_t a) const {
    if (reciprocal_ != 0 && a < (std::int64_t{1} << 31)) {
      const auto n = static_cast<std::uint32_t>(a + p_ - 1);
      return static_cast<std::int64_t>((static_cast<unsigned __int128>(reciprocal_) * n) >> 64);
    }
    return clock::divCeil(a, p_);
  }
  // The index of the first read at or after t.
  constexpr std::int64_t firstReadAtOrAfter(std::int64_t t0, std::int64_t t) const {
    return t <= t0 ? 0 : divCeil(t - t0);
  }

 private:
  std::int64_t p_;
  std::uint64_t reciprocal_;
};

}  // namespace tar::platform::clock
