#include "fixture_content.h"

#include <cstdlib>

#include "formats/layout.h"
#include "tests/sound/stm_fixture.h"

namespace tar::pictures {

namespace layout = formats::layout;
using tools::Image;

namespace {

std::uint8_t Level(int value, int levels) {
  return static_cast<std::uint8_t>(std::abs(value) % levels);
}

// Entry e: a ramp of its own in each quarter; 0 black and 255 white, as the
// builder asks.
tools::Palette FixturePalette() {
  tools::Palette p;
  for (int e = 0; e < 256; ++e) {
    const auto v = static_cast<std::uint8_t>(e % 64);
    switch (e / 64) {
      case 0:
        p[e] = {v, v, v};
        break;
      case 1:
        p[e] = {v, static_cast<std::uint8_t>(v / 2), 0};
        break;
      case 2:
        p[e] = {0, v, static_cast<std::uint8_t>(63 - v)};
        break;
      default:
        p[e] = {v, 0, v};
        break;
    }
  }
  p[0] = {0, 0, 0};
  p[255] = {63, 63, 63};
  return p;
}

// Diagonal bands over a vertical ramp, a frame and a disc, so that moves,
// wobbles and shadows all show.
Image FixtureLogo() {
  Image logo(layout::kPictureWidth, layout::kPictureHeight);
  for (int y = 0; y < logo.height; ++y) {
    for (int x = 0; x < logo.width; ++x) {
      std::uint8_t c = static_cast<std::uint8_t>(y * 63 / (logo.height - 1));
      if ((x + y) / 24 % 3 == 0) c = static_cast<std::uint8_t>(128 + Level(x / 5, 64));
      const int dx = x - 160, dy = y - 100;
      if (dx * dx + dy * dy < 40 * 40) c = static_cast<std::uint8_t>(64 + Level(dx - dy, 64));
      if (x < 4 || y < 4 || x >= logo.width - 4 || y >= logo.height - 4) c = 255;
      logo.at(x, y) = c;
    }
  }
  return logo;
}

// Face f: a checkerboard of two ramps, with a bar that shows which way is up.
Image FixtureTexture(int f, layout::BitmapSize size) {
  Image t(size.columns, size.rows);
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x) {
      const bool dark = (x / 8 + y / 8) % 2 == 0;
      t.at(x, y) = static_cast<std::uint8_t>(dark ? 64 + 10 * f + Level(y, 10)
                                                  : 192 + 10 * f + Level(x, 10));
      if (y < 6) t.at(x, y) = 255;
    }
  }
  return t;
}

// Portrait f: grey rings about a centre that differs from one to the next.
Image FixturePortrait(int f, layout::BitmapSize size) {
  Image p(size.columns, size.rows);
  const int cx = size.columns / 2 + 3 * f - 8, cy = size.rows / 3 + 2 * f;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      p.at(x, y) = static_cast<std::uint8_t>(63 - Level(d / 16 + f, 64));
    }
  }
  return p;
}

// Glyph g: its frame and, inside, the bits of g + 1 as columns of ink; the
// ink's shade steps down the rows as the font's does.
Image FixtureFontSheet() {
  Image sheet(layout::kFontSheetWidth, layout::kFontSheetHeight);
  for (int g = 0; g < layout::kGlyphsAcross * layout::kGlyphRows; ++g) {
    const int left = g % layout::kGlyphsAcross * layout::kGlyphWidth;
    const int top = g / layout::kGlyphsAcross * layout::kGlyphHeight;
    for (int y = 0; y < layout::kGlyphHeight; ++y) {
      for (int x = 0; x < layout::kGlyphWidth; ++x) {
        const bool frame =
            x == 0 || y == 0 || x == layout::kGlyphWidth - 2 || y == layout::kGlyphHeight - 2;
        const bool bit = x >= 2 && x < 8 && ((g + 1) >> (x - 2) & 1) != 0;
        const bool inside = x < layout::kGlyphWidth - 1 && y < layout::kGlyphHeight - 1;
        if (inside && (frame || bit)) {
          sheet.at(left + x, top + y) = static_cast<std::uint8_t>(layout::kFontFirstInk + y);
        }
      }
    }
  }
  return sheet;
}

}  // namespace

tools::ProgramContent FixtureContent() {
  tools::ProgramContent c;
  for (int f = 0; f < 6; ++f) {
    c.first_set.push_back(FixtureTexture(f, layout::kFirstSetSizes[f]));
    c.second_set.push_back(FixturePortrait(f, layout::kSecondSetSizes[f]));
  }
  c.font_sheet = FixtureFontSheet();
  c.logo = FixtureLogo();
  c.palette = FixturePalette();
  c.free_text = "FIXTURE TEXT";
  c.module = sound::testing::MakeStm();
  return c;
}

}  // namespace tar::pictures
