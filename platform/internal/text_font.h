// The 8x16 code page 437 font of the text screen.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace tar::platform {

inline constexpr int kGlyphHeight = 16;

struct TextFont {
  // Row y of character c is rows[c * 16 + y]; bit 7 is the leftmost dot.
  std::array<std::uint8_t, 256 * kGlyphHeight> rows{};
};

// Reads a gzip-compressed PSF1 font of 8x16 glyphs; when that fails, gives
// `warn` one line naming the file and the fault, and gives the built-in font.
TextFont loadTextFont(const std::filesystem::path& file,
                      const std::function<void(std::string_view)>& warn);
// The plain built-in font: box-drawing and block characters drawn by rule,
// every other visible character a hollow box.
TextFont builtInTextFont();

}  // namespace tar::platform
