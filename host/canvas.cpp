/*
 * Fills and outlines rectangles in the image; frame draws through fill, and fill through clip, so
 * parts outside the image are dropped in one place.
 */
#include "host/canvas.h"

#include <algorithm>
#include <cstring>

namespace tar::host {

hostkit::Rect Canvas::clip(const hostkit::Rect& r) const {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
  // An empty result is all zeros, which lets fill test the width alone.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

void Canvas::fill(const hostkit::Rect& r, Rgba c) {
  const hostkit::Rect in = clip(r);
  if (in.width <= 0) return;
  // The first row pixel by pixel, then copied down.
  const std::uint8_t pixel[4] = {c.r, c.g, c.b, c.a};
  const std::size_t rowBytes = static_cast<std::size_t>(in.width) * 4;
  std::uint8_t* first = &rgba[(static_cast<std::size_t>(in.y) * width + in.x) * 4];
  for (std::size_t x = 0; x < rowBytes; x += 4) std::memcpy(first + x, pixel, 4);
  for (int y = 1; y < in.height; ++y) {
    std::memcpy(first + static_cast<std::size_t>(y) * width * 4, first, rowBytes);
  }
}

void Canvas::frame(const hostkit::Rect& r, Rgba c, int thickness) {
  // Half the size rounded up is enough to cover everything: a 5 by 3 rectangle with thickness 4
  // gets t = 2, so the top and bottom strips share the middle row and the side strips, of height
  // -1, clip to nothing.
  const int t = std::min({thickness, (r.width + 1) / 2, (r.height + 1) / 2});
  if (t <= 0) return;
  fill({r.x, r.y, r.width, t}, c);
  fill({r.x, r.y + r.height - t, r.width, t}, c);
  fill({r.x, r.y + t, t, r.height - 2 * t}, c);
  fill({r.x + r.width - t, r.y + t, t, r.height - 2 * t}, c);
}

}  // namespace tar::host
