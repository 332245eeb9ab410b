/*
 * Parses frame sizes and works out how a picture is placed and shaped on a 4:3 screen, each
 * function depending on its arguments alone.
 */
#include "hostkit/geometry.h"

#include <charconv>
#include <numeric>

namespace tar::hostkit {

std::optional<Size> parseSize(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view part) -> std::optional<int> {
    int value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first character it cannot use, so the end must be checked too: in
    // "640x480x2" the height reads 480 and leaves "x2", which is refused.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    if (value < 2 || value > 16384) return std::nullopt;
    return value;
  };
  const auto w = number(text.substr(0, x));
  const auto h = number(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return Size{*w, *h};
}

// Cross products compare the two shapes without fractions. For 320x200 at 4:3 they are 960 and
// 800, so the height limits: the width is (800 + 1) / 3 = 267, or 266 with `even`, and x is then
// 27. Both aspect numbers are divisors and must not be zero.
Rect fitRect(Size area, int aspectW, int aspectH, bool even) {
  Rect r;
  const std::int64_t byWidth = static_cast<std::int64_t>(area.width) * aspectH;
  const std::int64_t byHeight = static_cast<std::int64_t>(area.height) * aspectW;
  if (byWidth <= byHeight) {  // the width limits
    r.width = area.width;
    r.height = static_cast<int>((byWidth + aspectW / 2) / aspectW);
  } else {
    r.height = area.height;
    r.width = static_cast<int>((byHeight + aspectH / 2) / aspectH);
  }
  if (r.width > area.width) r.width = area.width;
  if (r.height > area.height) r.height = area.height;
  if (even) {
    r.width &= ~1;
    r.height &= ~1;
  }
  r.x = (area.width - r.width) / 2;
  r.y = (area.height - r.height) / 2;
  return r;
}

Size pixelsPerUnitFor4by3(Size picture) {
  // Pixel width / height = (4 / W) / (3 / H) = 4H / 3W; pixels per unit go
  // the other way round.
  std::int64_t x = 3LL * picture.width, y = 4LL * picture.height;
  // The divisor is 0 only for a 0x0 picture, which stays (0, 0).
  const std::int64_t g = std::gcd(x, y);
  if (g > 0) {
    x /= g;
    y /= g;
  }
  return {static_cast<int>(x), static_cast<int>(y)};
}

double monitorHeightFactor(std::uint8_t miscOutput) {
  switch (miscOutput >> 6) {
    case 1:
      return 1.0;
    case 2:
      return 400.0 / 350.0;
    default:
      return 400.0 / 480.0;
  }
}

}  // namespace tar::hostkit
