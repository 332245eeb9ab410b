// Flat-filled and darkened triangles and quads.
#include <cstring>
#include <utility>

#include "render3d/fixed_point.h"
#include "render3d/page_writer.h"
#include "render3d/renderer.h"

namespace tar::render3d {
namespace {

// Draws triangles as horizontal spans between two edges, and quads as two triangles sharing a
// diagonal. DrawTriangle sorts the corners by row, then DrawSpans walks the upper and the lower
// half, either filling with FillColour or, when ShadowMode is set, darkening what the page already
// holds. Edge positions carry seven fraction bits in 16 bits, so x = 100 is held as 12800.
// DrawShadedQuad derives FillColour from LightValue, which must therefore belong to the same face.
constexpr std::uint16_t kTopRow = 20;
constexpr std::uint16_t kBottomRow = 179;
constexpr std::uint8_t kDarkenStep = 5;
constexpr std::uint8_t kDarkest = 113;

// Row clamp of the flat fills; the caller's row takes the clamped value.
void ClampRow(std::uint16_t& row) {
  if (row > kBottomRow) {
    row = kBottomRow;
  } else if (row < kTopRow) {
    row = kTopRow;
  }
}

// Per-row step of an edge: (dx * 128) / dy.
std::int16_t EdgeStep(std::int16_t x0, std::int16_t x1, std::uint16_t y0, std::uint16_t y1) {
  const std::int16_t dy = Wrap16(y1 - y0);
  // An edge going 30 pixels right over 10 rows steps by 384, three pixels a row. Callers must rule
  // out equal rows, which would make the divisor zero.
  return Quotient16(std::int32_t{Wrap16(x1 - x0)} * 128, dy);
}

// Nine bits remain for the column, so x = -1 wraps and reads back as 511.
std::uint16_t EdgeStart(std::int16_t x) { return Low16(std::int32_t{x} * 128); }

// One flat span on a known page.
[[gnu::always_inline]] inline void FillRun(const PageTarget& t, std::uint16_t& row,
                                           std::uint16_t e1, std::uint16_t e2,
                                           std::uint8_t colour) {
  ClampRow(row);
  const int x1 = e1 >> 7, x2 = e2 >> 7;
  const int left = std::min(x1, x2);
  // Both end columns are filled, so edges meeting in one column still give a pixel.
  const int count = std::abs(x2 - x1) + 1;
  const WindowRun run = ClipRun(WindowOffset(t, left, row), count);
  // A run clipped to nothing must not reach memset, where a negative length would become a huge
  // size.
  if (run.last > run.first)
    std::memset(t.window + run.first, colour, static_cast<std::size_t>(run.last - run.first));
}

// One darkened span on a known page.
void DarkenRun(const PageTarget& t, std::uint16_t& row, std::uint16_t e1, std::uint16_t e2) {
  ClampRow(row);
  const int x1 = e1 >> 7, x2 = e2 >> 7;
  const int left = std::min(x1, x2);
  // Unlike FillRun this leaves out the right end: edges at 10 and 14 darken columns 10 to 13.
  // Darkening adds up wherever spans overlap.
  const int count = std::max(std::abs(x2 - x1), 1);
  const WindowRun run = ClipRun(WindowOffset(t, left, row), count);
  for (std::int64_t i = run.first; i < run.last; ++i) {
    const int p = t.window[i];
    // Values stop at the floor: 120 becomes 115, then 113. A pixel already below 113 is raised to
    // it.
    t.window[i] =
        p - kDarkenStep < kDarkest ? kDarkest : static_cast<std::uint8_t>(p - kDarkenStep);
  }
}

// k spans of one triangle half, stepping both edges and the row.
void DrawSpans(const PageTarget& t, bool darken, std::uint8_t colour, std::uint16_t count,
               std::uint16_t& row, std::uint16_t& e1, std::uint16_t& e2, std::int16_t s1,
               std::int16_t s2) {
  for (std::uint32_t k = 0; k < count; ++k) {
    if (darken) {
      DarkenRun(t, row, e1, e2);
    } else {
      FillRun(t, row, e1, e2, colour);
    }
    // Counting goes on from the clamped row: a start at 5 draws row 20, then 21.
    row = Low16(row + 1);
    e1 = Low16(e1 + s1);
    e2 = Low16(e2 + s2);
  }
}

}  // namespace

void Renderer::FillSpan(std::uint16_t& row, std::uint16_t e1, std::uint16_t e2) {
  FillRun(out_.DrawTarget(), row, e1, e2, raster_.FillColour);
}

void Renderer::DarkenSpan(std::uint16_t& row, std::uint16_t e1, std::uint16_t e2) {
  DarkenRun(out_.DrawTarget(), row, e1, e2);
}

void Renderer::DrawTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c) {
  // Rows compare as unsigned, so a negative y sorts below the bottom of the screen.
  auto row = [](const ScreenPoint& p) { return static_cast<std::uint16_t>(p.y); };
  if (row(a) <= row(b) && row(a) <= row(c)) {
    // a is topmost
  } else if (row(b) <= row(a) && row(b) <= row(c)) {
    std::swap(a, b);
  } else {
    std::swap(a, c);
  }
  // From here ya <= yb <= yc, which keeps the span counts below from wrapping.
  if (row(b) > row(c)) std::swap(b, c);
  const std::uint16_t ya = row(a), yb = row(b), yc = row(c);

  const PageTarget t = out_.DrawTarget();
  const bool darken = raster_.ShadowMode != 0;
  const std::uint8_t colour = raster_.FillColour;
  std::uint16_t e1 = 0, e2 = 0, running = ya;
  std::int16_t s1 = 0, s2 = 0;
  if (ya != yb) {
    s1 = EdgeStep(a.x, b.x, ya, yb);
    s2 = EdgeStep(a.x, c.x, ya, yc);
    e1 = e2 = EdgeStart(a.x);
    // The upper half stops before row yb, which the lower half draws. Edge a-c (e2) runs on
    // through both halves, and only e1 restarts at b.
    DrawSpans(t, darken, colour, Low16(yb - ya), running, e1, e2, s1, s2);
  } else if (yc != ya) {
    // With a flat top there is no upper half to set up the long edge. If all three rows are equal,
    // nothing is drawn.
    s2 = EdgeStep(a.x, c.x, ya, yc);
    e2 = EdgeStart(a.x);
  }
  if (yc != yb) {
    s1 = EdgeStep(b.x, c.x, yb, yc);
    e1 = EdgeStart(b.x);
    DrawSpans(t, darken, colour, Low16(yc - yb), running, e1, e2, s1, s2);
  }
}

void Renderer::DrawFlatQuad(int s) {
  if (s < 0 || s + 3 >= ScreenPointTable::kSlots) return;
  DrawTriangle(Slot(s), Slot(s + 1), Slot(s + 2));
  DrawTriangle(Slot(s), Slot(s + 2), Slot(s + 3));
}

void Renderer::DrawShadedQuad(int s) {
  // More light gives a lower palette index: shade 100 with light 32 gives 68.
  raster_.FillColour = static_cast<std::uint8_t>(raster_.BaseShade - obj_.LightValue);
  DrawFlatQuad(s);
}

}  // namespace tar::render3d
