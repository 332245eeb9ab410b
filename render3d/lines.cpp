// Lines and quad outlines in the fill colour.
#include <algorithm>

#include "render3d/fixed_point.h"
#include "render3d/page_writer.h"
#include "render3d/renderer.h"
#include "render3d/scene_state.h"

namespace tar::render3d {

// Steps along the longer axis with 8 fractional bits and leaves out the end point. From (0, 0) to
// (4, 2), n is 4, sx 256 and sy 128, giving (0, 0), (1, 0), (2, 1), (3, 1).
void Renderer::DrawLine(ScreenPoint from, ScreenPoint to) {
  const std::int16_t dx = Wrap16(to.x - from.x), dy = Wrap16(to.y - from.y);
  const std::uint16_t n = std::max(Abs16(dx), Abs16(dy));
  if (n == 0) return;
  const std::int16_t sx = Quotient16(std::int32_t{dx} * 256, n);
  const std::int16_t sy = Quotient16(std::int32_t{dy} * 256, n);
  std::uint16_t x = Low16(std::int32_t{from.x} * 256);
  std::uint16_t y = Low16(std::int32_t{from.y} * 256);
  const PageTarget t = out_.DrawTarget();
  for (std::uint32_t i = 0; i < n; ++i) {
    PutPixel(t, WindowOffset(t, x >> 8, y >> 8), raster_.FillColour);
    x = Low16(x + sx);
    y = Low16(y + sy);
  }
}

// Each corner starts exactly one side, so the outline closes although DrawLine omits end points.
void Renderer::DrawQuadOutline() {
  raster_.FillColour = kOutlineColour;
  DrawLine(Slot(2), Slot(3));
  DrawLine(Slot(1), Slot(2));
  DrawLine(Slot(0), Slot(1));
  DrawLine(Slot(3), Slot(0));
}

}  // namespace tar::render3d
