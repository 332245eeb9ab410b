// A moment of a run: the return of a flip, or the start of a refresh of the
// emulated display (both counted from 0 at power-on), as options, the page
// and the input history name them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tar::hostkit {

struct Moment {
  enum class Clock : std::uint8_t { Flip, Refresh };
  Clock clock = Clock::Refresh;
  std::uint64_t count = 0;

  static Moment flip(std::uint64_t n) { return {Clock::Flip, n}; }
  static Moment refresh(std::uint64_t n) { return {Clock::Refresh, n}; }
  friend bool operator==(const Moment&, const Moment&) = default;
};

// "1234" (flip 1234) or "r1234" (refresh 1234); nothing for anything else.
std::optional<Moment> parseFlipOrRefresh(std::string_view text);

// The text of a moment as parseFlipOrRefresh reads it back.
std::string formatMoment(Moment moment);

// The refresh the display shows at emulated time `ns` (the last one to have
// started at or before it).
std::uint64_t refreshAtNs(std::int64_t ns);

struct MomentResult {
  std::optional<Moment> moment;
  std::string error;  // set when there is no moment
};

// The furthest refresh or flip a run can be started at or sought to:
// about four hours into the show (its passes repeat every half minute),
// which a replay reaches in well under a minute natively.
inline constexpr std::uint64_t kFurthestMoment = 1'000'000;

// A moment as `--start-at` and the page's `?at=` take it: a refresh
// "r1234", a flip "1234", or an emulated time "m:ss" or "m:ss.mmm" (the
// refresh shown then: refreshAtNs); none beyond kFurthestMoment.
MomentResult parseMoment(std::string_view text);

}  // namespace tar::hostkit
