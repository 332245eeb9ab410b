// The 8x16 code page 437 font of the text screen, as the hosts may read it
// (Vga::font()) to draw text of their own in the machine's letters.
#pragma once

#include <array>
#include <cstdint>

namespace tar::platform {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

struct TextFont {
  // Row y of character c is rows[c * 16 + y]; bit 7 is the leftmost dot.
  std::array<std::uint8_t, 256 * kGlyphHeight> rows{};
};

}  // namespace tar::platform
