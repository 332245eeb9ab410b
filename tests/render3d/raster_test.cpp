/*
 * Checks the renderer's drawing primitives by calling them directly and reading the page back. A
 * test makes a Canvas with a uniform background, puts corners in PointTable or passes points,
 * draws once or more, and then looks for the pixels that changed. Edges of spans are in 1/128 of a
 * column, while lines and textures step in 1/256. The expected values fix the exact edge
 * behaviour, such as which end of a line or triangle is left out, because the golden pictures
 * depend on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "fixture.h"

namespace tar::render3d::testing {
namespace {

// Differs from the backgrounds used with it (0, 3 and 200), so a filled pixel can be told from an
// untouched one.
constexpr std::uint8_t kFill = 9;

// Page 0 of a fresh world, filled with one value.
struct Canvas {
  // drawPageIndex starts at 0, so drawing lands on the page that At reads. The fill covers the
  // whole window but stops before the guard bytes.
  World w;
  explicit Canvas(std::uint8_t value = 0) {
    std::fill(w.screen.window.begin(), w.screen.window.begin() + PageTarget::kWindowSize, value);
    w.state.Raster.FillColour = kFill;
  }
  std::uint8_t At(int x, int y) const { return w.screen.Pixel(0, x, y); }
  // Rows holding at least one pixel of `value`.
  std::vector<int> RowsWith(std::uint8_t value) const {
    std::vector<int> rows;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (At(x, y) == value) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
  // Counts in the first 64000 bytes of the window, so it relies on page 0 starting there.
  int Count(std::uint8_t value) const {
    return static_cast<int>(
        std::count(w.screen.window.begin(), w.screen.window.begin() + 64000, value));
  }
};

// Both ends are included; a first above last gives an empty list.
std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

TEST(DrawTriangle, RowsCoveredIncludingTheClampThatShiftsTheTriangle) {
  struct Case {
    const char* what;
    ScreenPoint a, b, c;
    std::vector<int> rows;
  };
  // The row of the lowest vertex is not drawn: 50 to 60 fills rows 50..59, and three equal rows
  // fill nothing. A top at 14 is moved to 20 with the height of 26 rows kept, so the triangle ends
  // at 45, not 39. A bottom at 190 doesn't shift the shape; the spans past 179 all land on row
  // 179.
  const Case cases[] = {
      {"flat top", {100, 50}, {120, 50}, {110, 60}, Range(50, 59)},
      {"flat bottom", {110, 50}, {100, 60}, {120, 60}, Range(50, 59)},
      {"points in any order", {100, 60}, {110, 50}, {120, 60}, Range(50, 59)},
      {"three equal rows", {100, 50}, {110, 50}, {120, 50}, {}},
      {"top above row 20 moves down", {100, 14}, {90, 30}, {110, 40}, Range(20, 45)},
      {"bottom below row 179 piles up", {100, 170}, {90, 175}, {110, 190}, Range(170, 179)},
  };
  for (const Case& c : cases) {
    Canvas cv;
    cv.w.renderer.DrawTriangle(c.a, c.b, c.c);
    EXPECT_EQ(cv.RowsWith(kFill), c.rows) << c.what;
    EXPECT_TRUE(cv.w.screen.GuardIntact()) << c.what;
  }
}

TEST(DrawTriangle, RowsCompareUnsignedSoANegativeRowSortsLast) {
  // Row -5 is 65531: the triangle runs from row 30 down through 65501 more
  // spans, all pinned on row 179, whose wrapping edges spill into row 180.
  Canvas cv;
  cv.w.renderer.DrawTriangle({100, -5}, {90, 30}, {110, 40});
  const std::vector<int> rows = cv.RowsWith(kFill);
  ASSERT_FALSE(rows.empty());
  // A signed comparison would put row -5 at the top, and clamping would then start the triangle at
  // row 20.
  EXPECT_EQ(rows.front(), 30);
  EXPECT_LE(rows.back(), 180);
  EXPECT_TRUE(cv.w.screen.GuardIntact());
}

TEST(DrawTriangle, ExactSpansOfASmallTriangle) {
  // Flat top from column 10 to 14 on row 50 narrowing to column 10 at row 54:
  // the short edge steps -128 a row, the bottom vertex's row is not drawn.
  Canvas cv;
  cv.w.renderer.DrawTriangle({10, 50}, {14, 50}, {10, 54});
  // Column 10 is the fixed left edge and both span ends are filled. Row 53 has its edges at 10 and
  // 11, so it is 2 wide, and row 54 belongs to the bottom vertex.
  const int widths[] = {5, 4, 3, 2, 0};
  for (int r = 0; r < 5; ++r) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 10 && x < 10 + widths[r];
      EXPECT_EQ(cv.At(x, 50 + r) == kFill, inside) << "row " << 50 + r << " column " << x;
    }
  }
}

TEST(DrawTriangle, SpansBelowTheLastRowAreDrawnAgainOverIt) {
  // In shadow mode every span piled on row 179 darkens it once more.
  Canvas cv(200);
  cv.w.state.Raster.ShadowMode = 1;
  cv.w.renderer.DrawTriangle({100, 170}, {100, 190}, {140, 190});
  // Column 100 is inside each of the 10 spans of rows 170..179 once and
  // inside the 10 spans below once each, all of them on row 179.
  EXPECT_EQ(cv.At(100, 178), 195);
  // Row 179 is darkened by its own span and by those of rows 180..189, 11 times in all, each
  // taking off 5. The result, 145, is still above the floor of 113, so no step is cut short.
  EXPECT_EQ(cv.At(100, 179), 200 - 5 * 11);
  EXPECT_EQ(cv.At(100, 180), 200);
}

// A filled span includes its right column, while a darkened one stops before it, except that a
// span within a single column still darkens that pixel. The edges may come in either order.
TEST(Spans, WidthsOfFillAndDarken) {
  struct Case {
    int x1, x2;
    int fillFirst, fillLast, darkenFirst, darkenLast;
  };
  const Case cases[] = {
      {100, 104, 100, 104, 100, 103},
      {104, 100, 100, 104, 100, 103},
      {77, 77, 77, 77, 77, 77},
  };
  for (const Case& c : cases) {
    for (bool darken : {false, true}) {
      Canvas cv(200);
      std::uint16_t row = 60;
      // The 127 is the largest fraction below a full column and must be dropped. For 77 and 77 it
      // makes e1 greater than e2 although both lie in column 77, and exactly one pixel is still
      // expected.
      const auto e1 = static_cast<std::uint16_t>(c.x1 * 128 + 127);
      const auto e2 = static_cast<std::uint16_t>(c.x2 * 128);
      if (darken) {
        cv.w.renderer.DarkenSpan(row, e1, e2);
      } else {
        cv.w.renderer.FillSpan(row, e1, e2);
      }
      const std::uint8_t mark = darken ? 195 : kFill;
      const int first = darken ? c.darkenFirst : c.fillFirst;
      const int last = darken ? c.darkenLast : c.fillLast;
      for (int x = 60; x < 140; ++x)
        EXPECT_EQ(cv.At(x, 60) == mark, x >= first && x <= last)
            << (darken ? "darken " : "fill ") << c.x1 << ".." << c.x2 << " column " << x;
      EXPECT_EQ(row, 60);
    }
  }
}

// The row is passed by reference and comes back limited to 20..179. It is unsigned, so 0xFFFF goes
// to 179 and not to 20. This agrees with the triangle cases above, where a high top moves the
// whole shape but a low bottom piles up.
TEST(Spans, RowClampIsWrittenBack) {
  struct Case {
    std::uint16_t in, out;
  };
  for (const Case c : {Case{0, 20}, {19, 20}, {20, 20}, {179, 179}, {180, 179}, {0xFFFF, 179}}) {
    Canvas cv;
    std::uint16_t row = c.in;
    cv.w.renderer.FillSpan(row, 100 * 128, 101 * 128);
    EXPECT_EQ(row, c.out) << c.in;
    EXPECT_EQ(cv.At(100, c.out), kFill) << c.in;
  }
}

TEST(DarkenSpan, DarkenedValues) {
  struct Case {
    std::uint8_t in, out;
  };
  // The result is 5 less, but at least 113, so darker values are raised: 0 and 4 become 113
  // instead of wrapping to 251 and 255. The inputs 200 and 255 show that bytes count as unsigned,
  // since as negative numbers they would end at 113 too.
  for (const Case c : {Case{120, 115},
                       {118, 113},
                       {117, 113},
                       {113, 113},
                       {0, 113},
                       {4, 113},
                       {200, 195},
                       {255, 250}}) {
    Canvas cv(c.in);
    std::uint16_t row = 50;
    cv.w.renderer.DarkenSpan(row, 30 * 128, 30 * 128);
    EXPECT_EQ(cv.At(30, 50), c.out) << int{c.in};
    EXPECT_EQ(cv.At(31, 50), c.in);
  }
}

TEST(DrawShadedQuad, ColourIsBaseShadeLessLightValueInEightBits) {
  struct Case {
    std::int16_t base, light;
    std::uint8_t colour;
  };
  // The difference keeps its low eight bits: 176 - (-3) is 179, and 0 - 1 becomes 255.
  for (const Case c : {Case{176, 32, 144}, {208, 1, 207}, {176, -3, 179}, {0, 1, 255}}) {
    Canvas cv;
    auto& t = cv.w.state.Object.PointTable;
    const ScreenPoint quad[4] = {{100, 50}, {110, 50}, {110, 60}, {100, 60}};
    // The argument of DrawShadedQuad is the index of the first of four consecutive points, so the
    // corners go to entries 8..11.
    for (int i = 0; i < 4; ++i) t.X[8 + i] = quad[i].x, t.Y[8 + i] = quad[i].y;
    cv.w.state.Raster.BaseShade = c.base;
    cv.w.state.Object.LightValue = c.light;
    cv.w.renderer.DrawShadedQuad(8);
    EXPECT_EQ(cv.w.state.Raster.FillColour, c.colour);
    EXPECT_EQ(cv.At(105, 55), c.colour);
    EXPECT_EQ(cv.Count(c.colour), 11 * 10) << "columns 100..110, rows 50..59";
  }
}

TEST(DrawLine, PlotsFromTheFirstPointAndStopsBeforeTheSecond) {
  using Pixels = std::set<std::pair<int, int>>;
  struct Case {
    ScreenPoint from, to;
    Pixels pixels;
  };
  const Case cases[] = {
      {{10, 10}, {13, 10}, {{10, 10}, {11, 10}, {12, 10}}},
      {{10, 10}, {10, 10}, {}},
      {{10, 10}, {13, 13}, {{10, 10}, {11, 11}, {12, 12}}},
      // steps of -85 and -256: the columns truncate
      {{20, 20}, {18, 14}, {{20, 20}, {19, 19}, {19, 18}, {19, 17}, {18, 16}, {18, 15}}},
  };
  for (const Case& c : cases) {
    Canvas cv;
    // The longer axis sets the number of steps. From (20, 20) to (18, 14) that is 6, and -2 * 256
    // / 6 truncates to -85. Starting at 20 * 256 = 5120, the columns are 5120, 5035, 4950, 4865,
    // 4780 and 4695 over 256, which gives 20, 19, 19, 19, 18, 18.
    cv.w.renderer.DrawLine(c.from, c.to);
    Pixels got;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (cv.At(x, y) == kFill) got.insert({x, y});
    EXPECT_EQ(got, c.pixels) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
  }
}

TEST(DrawQuadOutline, FourLinesInColour38MeetingWithoutGaps) {
  Canvas cv;
  auto& t = cv.w.state.Object.PointTable;
  const ScreenPoint quad[4] = {{100, 40}, {100, 60}, {120, 60}, {120, 40}};
  for (int i = 0; i < 4; ++i) t.X[i] = quad[i].x, t.Y[i] = quad[i].y;
  cv.w.renderer.DrawQuadOutline();
  EXPECT_EQ(cv.w.state.Raster.FillColour, 38);
  // Four sides of 20 pixels. Each line leaves out its end point, which the next line plots as its
  // start, so no corner is counted twice or left open.
  EXPECT_EQ(cv.Count(38), 80);
  for (const auto& p : quad) EXPECT_EQ(cv.At(p.x, p.y), 38);
}

TEST(DrawTexturedQuad, AxisAlignedSquareMapsBitmapRowsUpwards) {
  Canvas cv;
  auto& bm = cv.w.bitmaps;
  // Bitmap 5 of 10 rows by 8 columns, the last of the set, pixel 16r + c + 1.
  bm.offset[5] = 1000;
  bm.rows[5] = 10;
  bm.columns[5] = 8;
  // The values run from 1 to 152, so they can't be confused with the empty background 0 or the end
  // byte 0xFE.
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 8; ++c)
      bm.pool[1000 + r * 8 + c] = static_cast<std::uint8_t>(16 * r + c + 1);
  bm.pool[1080] = 0xFE;
  cv.w.state.Raster.CurrentBitmap = 5;
  auto& t = cv.w.state.Object.PointTable;
  const ScreenPoint quad[4] = {{100, 40}, {100, 60}, {120, 60}, {120, 40}};
  for (int i = 0; i < 4; ++i) t.X[i] = quad[i].x, t.Y[i] = quad[i].y;
  cv.w.renderer.DrawTexturedQuad();

  // 20 lines, v steps 128 (two lines per bitmap row), u steps 102 a column;
  // each step's right-hand byte is overwritten by the next step except at
  // the end, where it is the next row's first byte (the end byte 0xFE on the
  // last row).
  EXPECT_EQ(cv.RowsWith(0), Range(0, 199)) << "column 99 and 121 stay clear";
  for (int line = 0; line < 20; ++line) {
    const int y = 60 - line, r = line / 2;
    for (int j = 0; j < 20; ++j)
      ASSERT_EQ(cv.At(100 + j, y), 16 * r + (102 * j >> 8) + 1)
          << "row " << y << " column " << 100 + j;
    ASSERT_EQ(cv.At(120, y), r == 9 ? 0xFE : 16 * (r + 1) + 1) << "row " << y;
    ASSERT_EQ(cv.At(99, y), 0);
    ASSERT_EQ(cv.At(121, y), 0);
  }
  for (int x = 95; x < 125; ++x)
    EXPECT_EQ(cv.At(x, 40), 0) << "the line through P0 and P3 is not drawn";
}

TEST(WildPoints, NoWriteLeavesTheWindowAndNoReadLeavesThePool) {
  struct Case {
    const char* what;
    ScreenPoint p[4];
    std::uint16_t offset, columns, rows;
  };
  const Case cases[] = {
      {"corners far outside",
       {{-30000, -30000}, {30000, 25000}, {32767, -32768}, {-32768, 32767}},
       0,
       64,
       55},
      {"page bottom right", {{255, 199}, {255, 255}, {0, 255}, {0, 199}}, 0, 64, 55},
      {"bitmap at the pool's end", {{10, 10}, {10, 100}, {200, 100}, {200, 10}}, 28890, 255, 255},
      {"bitmap past the pool", {{10, 10}, {10, 100}, {200, 100}, {200, 10}}, 65535, 255, 255},
  };
  for (const Case& c : cases) {
    // The page offset takes part in the addresses, so the same points are tried on both pages.
    for (int page = 0; page < 2; ++page) {
      Canvas cv(3);
      cv.w.screen.drawPageIndex = page;
      auto& bm = cv.w.bitmaps;
      bm.offset[0] = c.offset;
      bm.columns[0] = c.columns;
      bm.rows[0] = c.rows;
      auto& t = cv.w.state.Object.PointTable;
      for (int i = 0; i < 4; ++i) t.X[i] = c.p[i].x, t.Y[i] = c.p[i].y;
      cv.w.state.Raster.CurrentBitmap = 0;
      cv.w.renderer.DrawTexturedQuad();
      cv.w.renderer.DrawQuadOutline();
      cv.w.renderer.DrawFlatQuad(0);
      // Shadow mode takes the darkening path, so the flat quad is drawn a second time. The guard
      // is checked once after all four draws, so a failure doesn't tell which of them went too
      // far.
      cv.w.state.Raster.ShadowMode = 1;
      cv.w.renderer.DrawFlatQuad(0);
      EXPECT_TRUE(cv.w.screen.GuardIntact()) << c.what << " page " << page;
    }
  }
}

TEST(TextureLine, PixelsWhoseBytesLieBeyondThePoolAreLeftAlone) {
  Canvas cv(3);
  const auto last = static_cast<std::uint32_t>(resources::BitmapSet::kPoolSize - 1);
  cv.w.bitmaps.pool[last] = 77;
  // Four steps over columns 50..53 reading bytes last, last+1, ...
  cv.w.renderer.TextureLine({50, 30}, {54, 30}, last, 4);
  EXPECT_EQ(cv.At(50, 30), 77);
  for (int x = 51; x < 56; ++x) EXPECT_EQ(cv.At(x, 30), 3) << x;
}

}  // namespace
}  // namespace tar::render3d::testing
