// Quads covered with a bitmap of the working set, drawn as a fan of
// textured lines between two edges.
#include <algorithm>
#include <cstring>

#include "render3d/fixed_point.h"
#include "render3d/page_writer.h"
#include "render3d/renderer.h"

namespace tar::render3d {
namespace {

// m steps of a textured line whose every pixel and texel is known to lie
// inside the page and the row: each position stays in 0 .. 255 * 256 + 255,
// so unsigned sums with the steps (negative ones wrap back) never leave it.
[[gnu::noinline]] void TexturedSteps(std::uint8_t* page, const std::uint8_t* row, std::uint32_t fx,
                                     std::uint32_t fy, std::uint32_t fu, std::int16_t sx,
                                     std::int16_t sy, std::uint32_t uStep, std::uint32_t m) {
  const auto stepX = static_cast<std::uint32_t>(std::int32_t{sx});
  const auto stepY = static_cast<std::uint32_t>(std::int32_t{sy});
  for (; m != 0; --m) {
    std::uint8_t* d = page + std::size_t{fy >> 8} * PageTarget::kRowBytes + (fx >> 8);
    std::memcpy(d, row + (fu >> 8), 2);  // both bytes read before either is written
    fx += stepX;
    fy += stepY;
    fu += uStep;
  }
}

}  // namespace

void Renderer::TextureLine(ScreenPoint from, ScreenPoint to, std::uint32_t rowStart,
                           std::uint16_t columns) {
  const std::int16_t dx = Wrap16(to.x - from.x), dy = Wrap16(to.y - from.y);
  const std::uint16_t m = std::max(Abs16(dx), Abs16(dy));
  if (m == 0) return;
  // The longer axis steps by exactly one pixel: its division is known.
  auto step = [m](std::int16_t d) -> std::int16_t {
    if (Abs16(d) == m) return d < 0 ? -256 : 256;
    return Quotient16(std::int32_t{d} * 256, m);
  };
  const std::int16_t sx = step(dx);
  const std::int16_t sy = step(dy);
  const std::uint16_t uStep = Low16((std::uint32_t{columns} * 256) / m);
  std::uint16_t x = Low16(std::int32_t{from.x} * 256);
  std::uint16_t y = Low16(std::int32_t{from.y} * 256);
  std::uint16_t u = 0;
  const PageTarget t = out_.DrawTarget();
  const auto& pool = bitmaps_.pool;

  // Points on the page and a bitmap row inside the pool (all the show ever
  // draws): no position wraps, so the corners bound every pixel and byte.
  auto onPage = [](const ScreenPoint& p) {
    return p.x >= 0 && p.x <= 255 && p.y >= 0 && p.y <= 255;
  };
  if (onPage(from) && onPage(to) && columns < 256) {
    const std::int64_t lastPixel =
        WindowOffset(t, std::max(from.x, to.x) + 1, std::max(from.y, to.y));
    const std::uint32_t lastByte = rowStart + columns + 1;
    if (lastPixel < static_cast<std::int64_t>(PageTarget::kWindowSize) && lastByte < pool.size()) {
      TexturedSteps(t.window + t.pageOffset, pool.data() + rowStart, x, y, u, sx, sy, uStep, m);
      return;
    }
  }

  for (std::uint32_t i = 0; i < m; ++i) {
    const std::int64_t at = WindowOffset(t, x >> 8, y >> 8);
    const std::uint32_t src = rowStart + (u >> 8);
    if (src < pool.size()) PutPixel(t, at, pool[src]);
    if (src + 1 < pool.size()) PutPixel(t, at + 1, pool[src + 1]);
    x = Low16(x + sx);
    y = Low16(y + sy);
    u = Low16(u + uStep);
  }
}

void Renderer::DrawTexturedQuad() {
  const int b = raster_.CurrentBitmap;
  if (b >= resources::BitmapSet::kMaxBitmaps) return;
  const ScreenPoint p0 = Slot(0), p1 = Slot(1), p2 = Slot(2), p3 = Slot(3);
  const std::int16_t d1x = Wrap16(p0.x - p1.x), d1y = Wrap16(p0.y - p1.y);
  const std::int16_t d2x = Wrap16(p3.x - p2.x), d2y = Wrap16(p3.y - p2.y);
  std::uint16_t n = std::max({Abs16(d1x), Abs16(d1y), Abs16(d2x), Abs16(d2y)});
  if (n == 0) n = 1;
  const std::int16_t s1x = Quotient16(std::int32_t{d1x} * 256, n);
  const std::int16_t s1y = Quotient16(std::int32_t{d1y} * 256, n);
  const std::int16_t s2x = Quotient16(std::int32_t{d2x} * 256, n);
  const std::int16_t s2y = Quotient16(std::int32_t{d2y} * 256, n);
  std::uint16_t e1x = Low16(std::int32_t{p1.x} * 256), e1y = Low16(std::int32_t{p1.y} * 256);
  std::uint16_t e2x = Low16(std::int32_t{p2.x} * 256), e2y = Low16(std::int32_t{p2.y} * 256);
  const std::uint16_t columns = bitmaps_.columns[b];
  const std::uint16_t vStep = Low16((std::uint32_t{bitmaps_.rows[b]} * 256) / n);
  std::uint16_t v = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t rowStart =
        std::uint32_t{bitmaps_.offset[b]} + (v >> 8) * std::uint32_t{columns};
    TextureLine({static_cast<std::int16_t>(e1x >> 8), static_cast<std::int16_t>(e1y >> 8)},
                {static_cast<std::int16_t>(e2x >> 8), static_cast<std::int16_t>(e2y >> 8)},
                rowStart, columns);
    e1x = Low16(e1x + s1x);
    e1y = Low16(e1y + s1y);
    e2x = Low16(e2x + s2x);
    e2y = Low16(e2y + s2y);
    v = Low16(v + vStep);
  }
}

}  // namespace tar::render3d
