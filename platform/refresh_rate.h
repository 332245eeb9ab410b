// The refresh rate of the emulated display, from its one source: the dot
// clock and the dots of a refresh. The machine's events, the window's pacing,
// a session's end, the recorder's sound and the encoder's frame rate all count
// refreshes with these.
#pragma once

#include <cstdint>
#include <string>

namespace tar::platform {

// Modes 13h and 3: 449 lines of 800 dots at 25.175 MHz.
inline constexpr int kDotsPerLine = 800;
inline constexpr int kLinesPerFrame = 449;
inline constexpr std::int64_t kDotsPerFrame = std::int64_t{kDotsPerLine} * kLinesPerFrame;
inline constexpr std::int64_t kDotClockHz = 25'175'000;
inline constexpr double kRefreshHz = static_cast<double>(kDotClockHz) / kDotsPerFrame;  // 70.086
// One refresh in whole nanoseconds, rounded down (14,268,123.14 ns exactly).
inline constexpr std::int64_t kRefreshNs = kDotsPerFrame * 1'000'000'000 / kDotClockHz;

// The emulated nanosecond at which refresh `refresh` (0 at power-on) starts:
// the first at which its dots are complete, as the machine delivers it.
constexpr std::int64_t refreshStartNs(std::uint64_t refresh) {
  const auto dots = static_cast<unsigned __int128>(refresh) * kDotsPerFrame;
  const unsigned __int128 clock = kDotClockHz;
  return static_cast<std::int64_t>((dots * 1'000'000'000u + clock - 1) / clock);
}

// The first tick of a clock of `rateHz` (from 0 at power-on) whose time is not
// before the start of refresh `refresh`.
constexpr std::int64_t firstTickOfRefresh(std::uint64_t refresh, std::int64_t rateHz) {
  const auto ticks = static_cast<unsigned __int128>(refresh) * kDotsPerFrame * rateHz;
  const unsigned __int128 clock = kDotClockHz;
  return static_cast<std::int64_t>((ticks + clock - 1) / clock);
}

// The refresh rate as an exact fraction of whole numbers, "25175000/359200".
inline std::string refreshRateFraction() {
  return std::to_string(kDotClockHz) + "/" + std::to_string(kDotsPerFrame);
}

}  // namespace tar::platform
