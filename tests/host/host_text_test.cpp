// Text drawn by the host in the machine's font: each dot where the glyph
// has it, at any scale, and clipped wherever the text runs off the canvas.
#include "host/host_text.h"

#include <gtest/gtest.h>

namespace tar::host {
namespace {

// Glyphs with no two rows or columns alike, so that a row or a column taken
// from the wrong place shows.
platform::TextFont testFont() {
  platform::TextFont font;
  for (std::size_t c = 0; c < 256; ++c) {
    for (std::size_t y = 0; y < platform::kGlyphHeight; ++y) {
      font.rows[c * platform::kGlyphHeight + y] =
          static_cast<std::uint8_t>((c * 37 + y * 11) ^ (1u << (y % 8)));
    }
  }
  return font;
}

TEST(HostText, DrawsEachDotOfTheGlyphsAndClipsAtEveryEdge) {
  const platform::TextFont font = testFont();
  const HostText text(font);
  const std::string s = "Ag\xB3~";
  constexpr Rgba kInk{200, 10, 20, 255}, kPaper{1, 2, 3, 255}, kBlank{9, 9, 9, 9};
  const struct {
    int x, y, scale;
    bool paper;
  } cases[] = {
      {3, 2, 1, false},   {0, 0, 2, true},   {-13, -7, 1, true},  // off the top left
      {50, 30, 3, false}, {-5, 40, 2, true},                      // off the right and bottom
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " x" << c.scale);
    Canvas canvas(64, 48);
    canvas.clear(kBlank);
    const int end = text.draw(canvas, c.x, c.y, s, kInk, c.scale,
                              c.paper ? std::optional<Rgba>(kPaper) : std::nullopt);
    EXPECT_EQ(end, c.x + HostText::widthOf(s, c.scale));
    int inked = 0;
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        const int dx = x - c.x, dy = y - c.y;
        Rgba want = kBlank;
        if (dx >= 0 && dy >= 0 && dx < HostText::widthOf(s, c.scale) &&
            dy < HostText::lineHeight(c.scale)) {
          const auto ch =
              static_cast<unsigned char>(s[static_cast<std::size_t>(dx / (8 * c.scale))]);
          const std::uint8_t bits =
              font.rows[std::size_t{ch} * 16 + static_cast<std::size_t>(dy / c.scale)];
          const bool on = bits & (0x80 >> (dx / c.scale % 8));
          want = on ? kInk : c.paper ? kPaper : kBlank;
        }
        inked += canvas.at(x, y) == kInk;
        ASSERT_EQ(canvas.at(x, y), want) << x << "," << y;
      }
    }
    EXPECT_GT(inked, 0);
  }
}

TEST(HostText, FittedCutsOrPads) {
  EXPECT_EQ(fitted("chapter", 4), "chap");
  EXPECT_EQ(fitted("ab", 4), "ab  ");
  EXPECT_EQ(fitted("", 0), "");
}

}  // namespace
}  // namespace tar::host
