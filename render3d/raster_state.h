// Drawing state of the rasterizers and the place they draw into.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tar::render3d {

struct RasterState {
  std::uint8_t FillColour = 0;
  std::int16_t BaseShade = 176;
  std::uint16_t ShadowMode = 0;
  std::uint8_t OutlineFaces = 1;
  std::uint8_t CurrentBitmap = 0;
};

// The 128 KB video window and the offset of the page being drawn in it. A
// pixel (column x, row y) of the page is window[pageOffset + y * 320 + x];
// writes that would land outside the window are dropped.
struct PageTarget {
  static constexpr std::size_t kWindowSize = 128 * 1024;
  static constexpr int kRowBytes = 320;
  std::uint8_t* window = nullptr;
  std::uint32_t pageOffset = 0;
};

}  // namespace tar::render3d
