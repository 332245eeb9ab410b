// Where a picture goes: 4:3 fitting, letterboxing, and the monitor's height.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tar::hostkit {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// "WxH" with both at least 2 and at most 16384, or nothing.
std::optional<Size> parseSize(std::string_view text);

// The largest rectangle of shape aspectW:aspectH that fits the area, centred.
// With `even`, its width and height are rounded down to even numbers (as
// 4:2:0 video needs).
Rect fitRect(Size area, int aspectW, int aspectH, bool even = false);

// The pixel aspect a picture of this size has on a 4:3 screen, as the pair
// of pixels-per-unit of a PNG pHYs chunk (x, y), reduced: 320x200 gives
// (6, 5): six pixels across take the room of five down, so each pixel is
// 1.2 times as high as it is wide.
Size pixelsPerUnitFor4by3(Size picture);

// How tall the picture stands on a period monitor for a value of the
// miscellaneous output register (0x3C2), as a fraction of the full height.
// The monitor chooses its vertical size from the sync polarities (bit 6 set:
// horizontal sync negative; bit 7 set: vertical sync negative). Horizontal
// negative with vertical positive (bit 6 only: BIOS modes 3 and 13h, and
// 0x73) is the 400-line size the picture was made for (1.0); both negative
// the 480-line size, on which 400 lines stand 400/480 as tall; vertical
// negative alone the 350-line size, which they overfill (400/350, the top
// and bottom cut off); both positive (0x33) is no standard size, and the
// monitor keeps to the 480-line one.
double monitorHeightFactor(std::uint8_t miscOutput);

}  // namespace tar::hostkit
