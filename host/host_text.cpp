/*
 * Draws text from a bitmap font straight into a canvas's RGBA bytes, one clipped cell a character,
 * and fits strings to a column count.
 */
#include "host/host_text.h"

#include <algorithm>
#include <cstring>

namespace tar::host {

int HostText::draw(Canvas& canvas, int x, int y, std::string_view text, Rgba ink, int scale,
                   std::optional<Rgba> paper) const {
  scale = std::max(scale, 1);
  const int cell = cellWidth(scale), line = lineHeight(scale);
  for (const char ch : text) {
    const hostkit::Rect shown = canvas.clip({x, y, cell, line});
    if (shown.width > 0) {
      if (paper) canvas.fill(shown, *paper);
      // The cast keeps bytes from 128 up from turning negative where char is signed. 'A' (65)
      // starts at row 65 * 16 = 1040.
      const std::size_t glyph =
          std::size_t{static_cast<unsigned char>(ch)} * platform::kGlyphHeight;
      // Only the rows and columns of the glyph that reach the canvas.
      const std::uint8_t pixel[4] = {ink.r, ink.g, ink.b, ink.a};
      for (int py = shown.y; py < shown.y + shown.height; ++py) {
        // Each glyph row covers `scale` canvas rows: at scale 2, rows 6 and 7 of the cell both
        // read glyph row 3.
        const std::uint8_t bits = font_->rows[glyph + static_cast<std::size_t>((py - y) / scale)];
        if (bits == 0) continue;
        std::uint8_t* row = &canvas.rgba[static_cast<std::size_t>(py) * canvas.width * 4];
        for (int dot = 0; dot < platform::kGlyphWidth; ++dot) {
          // The highest bit is the leftmost dot.
          if (!(bits & (0x80 >> dot))) continue;
          const int from = std::max(x + dot * scale, shown.x);
          const int to = std::min(x + (dot + 1) * scale, shown.x + shown.width);
          for (int px = from; px < to; ++px) std::memcpy(row + px * 4, pixel, 4);
        }
      }
    }
    // Characters outside the canvas advance x too, so the result does not depend on clipping.
    x += cell;
  }
  return x;
}

std::string fitted(std::string_view text, std::size_t columns) {
  std::string s(text.substr(0, std::min(text.size(), columns)));
  s.resize(columns, ' ');
  return s;
}

}  // namespace tar::host
