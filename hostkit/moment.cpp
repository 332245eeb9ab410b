/*
 * Reads and writes moments of a run, given as flips, refreshes or emulated times. Text without a
 * colon goes to parseFlipOrRefresh; a time is checked part by part, summed in milliseconds and
 * turned into a refresh by refreshAtNs. Either way parseMoment applies the same upper limit, and
 * each refusal quotes the text it was given.
 */
#include "hostkit/moment.h"

#include <charconv>

#include "platform/refresh_rate.h"

namespace tar::hostkit {
namespace {

// All of `text` as a whole number.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for 64 bits sets ec and is refused rather than cut short.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool allDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

constexpr char kForms[] = "a refresh r1234, a flip 1234 or a time m:ss[.mmm]";

}  // namespace

std::optional<Moment> parseFlipOrRefresh(std::string_view text) {
  const bool refresh = !text.empty() && (text[0] == 'r' || text[0] == 'R');
  if (refresh) text.remove_prefix(1);
  // Empty text fails this test, so a lone "r" is no moment.
  if (!allDigits(text)) return std::nullopt;
  const auto count = wholeNumber(text);
  if (!count) return std::nullopt;
  return refresh ? Moment::refresh(*count) : Moment::flip(*count);
}

std::string formatMoment(Moment moment) {
  return (moment.clock == Moment::Clock::Refresh ? "r" : "") + std::to_string(moment.count);
}

// Finds the refresh whose start is at or before `ns` while the next one's start is after it. Times
// up to zero give refresh 0. The estimate multiplies in 128 bits because nanoseconds times the dot
// clock can outgrow 64; the two loops then step up or down until refreshStartNs agrees.
std::uint64_t refreshAtNs(std::int64_t ns) {
  if (ns <= 0) return 0;
  // A first guess from the rate, then exact against the machine's own starts.
  const auto guess = static_cast<unsigned __int128>(ns) * platform::kDotClockHz /
                     (static_cast<unsigned __int128>(platform::kDotsPerFrame) * 1'000'000'000u);
  auto refresh = static_cast<std::uint64_t>(guess);
  while (platform::refreshStartNs(refresh + 1) <= ns) ++refresh;
  while (refresh > 0 && platform::refreshStartNs(refresh) > ns) --refresh;
  return refresh;
}

MomentResult parseMoment(std::string_view text) {
  auto fail = [&](const std::string& why) {
    return MomentResult{std::nullopt, "\"" + std::string(text) + "\" " + why};
  };
  auto within = [&](Moment moment) {
    if (moment.count <= kFurthestMoment) return MomentResult{moment, {}};
    return fail("lies beyond the furthest moment, r" + std::to_string(kFurthestMoment) +
                " or flip " + std::to_string(kFurthestMoment) + " (about four hours in)");
  };
  if (text.empty()) return fail(std::string("is no moment: give ") + kForms);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    if (const auto moment = parseFlipOrRefresh(text)) return within(*moment);
    return fail(std::string("is no moment: give ") + kForms);
  }
  // m:ss[.mmm]
  const std::string_view minutes = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);
  std::string_view fraction;
  // The fraction is cut off first, so that `rest` holds the seconds alone. A point with nothing
  // after it is refused, because allDigits is false for empty text.
  if (const std::size_t dot = rest.find('.'); dot != std::string_view::npos) {
    fraction = rest.substr(dot + 1);
    rest = rest.substr(0, dot);
    if (!allDigits(fraction) || fraction.size() > 3) {
      return fail("is no time: the part after the point is 1 to 3 digits of a second (m:ss.mmm)");
    }
  }
  // Six digits keep the later sum in range: 999999:59.999 is 59999999999 ms, about 6e16 ns, well
  // within a signed 64-bit number. The length checks also mean that wholeNumber cannot fail below.
  if (!allDigits(minutes) || minutes.size() > 6) {
    return fail("is no time: minutes are 1 to 6 digits before the ':' (m:ss[.mmm])");
  }
  if (rest.size() != 2 || !allDigits(rest)) {
    return fail("is no time: seconds are two digits after the ':' (m:ss[.mmm])");
  }
  const std::uint64_t seconds = *wholeNumber(rest);
  if (seconds > 59) return fail("is no time: seconds go from 00 to 59");
  std::uint64_t millis = 0;
  if (!fraction.empty()) {
    millis = *wholeNumber(fraction);
    // Pads the fraction to thousandths: ".5" becomes 500 and ".25" becomes 250.
    for (std::size_t i = fraction.size(); i < 3; ++i) millis *= 10;
  }
  // "1:02.5" gives (1 * 60 + 2) * 1000 + 500 = 62500 ms.
  const std::uint64_t totalMs = (*wholeNumber(minutes) * 60 + seconds) * 1000 + millis;
  return within(Moment::refresh(refreshAtNs(static_cast<std::int64_t>(totalMs) * 1'000'000)));
}

}  // namespace tar::hostkit
