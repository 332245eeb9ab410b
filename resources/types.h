// The in-memory forms of the resources the show reads from its program file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tar::resources {

// Three parallel coordinate tables of 300 points (room for 60 faces of five
// points: four vertices and the normal). ModelPoints and WorkPoints.
struct PointSet {
  static constexpr int kPoints = 300;
  std::array<std::int16_t, kPoints> x{};
  std::array<std::int16_t, kPoints> y{};
  std::array<std::int16_t, kPoints> z{};
};

// 360 signed values, 255 x sine of each whole degree.
using SineTable = std::array<std::int16_t, 360>;

// Up to 10 bitmaps in a 28,900-byte pixel pool. Bitmap i's pixel (row r,
// column c) is pool[offset[i] + r * columns[i] + c].
struct BitmapSet {
  static constexpr int kMaxBitmaps = 10;
  static constexpr std::size_t kPoolSize = 28900;
  std::array<std::uint16_t, kMaxBitmaps> offset{};
  std::array<std::uint16_t, kMaxBitmaps> columns{};
  std::array<std::uint16_t, kMaxBitmaps> rows{};
  std::array<std::uint8_t, kPoolSize> pool{};
};

// 40 glyphs of 9 x 11 pixels; glyph g's line l is bytes 99g + 9l .. 99g + 9l + 8.
struct Font {
  static constexpr int kGlyphs = 40;
  static constexpr int kWidth = 9;
  static constexpr int kHeight = 11;
  static constexpr int kGlyphBytes = kWidth * kHeight;
  std::array<std::uint8_t, kGlyphs * kGlyphBytes> bytes{};
};

}  // namespace tar::resources
