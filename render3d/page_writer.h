// Pixel access to a PageTarget that never leaves the video window.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render3d/raster_state.h"

namespace tar::render3d {

// Window offset of page pixel (x, y); may lie outside the window.
inline std::int64_t WindowOffset(const PageTarget& t, std::int64_t x, std::int64_t y) {
  return std::int64_t{t.pageOffset} + y * PageTarget::kRowBytes + x;
}

inline bool InWindow(std::int64_t offset) {
  return offset >= 0 && offset < static_cast<std::int64_t>(PageTarget::kWindowSize);
}

inline void PutPixel(const PageTarget& t, std::int64_t offset, std::uint8_t value) {
  if (InWindow(offset)) t.window[offset] = value;
}

// The part of [offset, offset + count) that lies inside the window, as
// [first, last).
struct WindowRun {
  std::int64_t first;
  std::int64_t last;
};
inline WindowRun ClipRun(std::int64_t offset, std::int64_t count) {
  const std::int64_t size = static_cast<std::int64_t>(PageTarget::kWindowSize);
  return {std::clamp<std::int64_t>(offset, 0, size),
          std::clamp<std::int64_t>(offset + count, 0, size)};
}

}  // namespace tar::render3d
