// The page's icons: the logo's colours kept, and the square the logo's left
// columns make on a 4:3 screen (a row 1.2 columns tall).
#include "tools/builder/icons.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tar::tools {
namespace {

// A 320 x 200 logo of entry 0 (black) with entry 1 (white) where `white`.
template <typename F>
Image Logo(F white) {
  Image logo(320, 200, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) logo.at(x, y) = white(x, y) ? 1 : 0;
  return logo;
}

Palette BlackAndWhite() {
  Palette p{};
  p[1] = {63, 63, 63};
  return p;
}

// The share of white in a column or row of the icon.
double WhiteShare(const std::vector<std::uint8_t>& rgb, int size, bool column, int at) {
  double sum = 0;
  for (int i = 0; i < size; ++i) {
    const int x = column ? at : i;
    const int y = column ? i : at;
    sum += rgb[(static_cast<std::size_t>(y) * size + x) * 3] / 255.0;
  }
  return sum / size;
}

TEST(Icons, KeepTheLogosColoursAndItsShapeOnA43Screen) {
  const Palette palette = BlackAndWhite();
  for (const int size : kIconSizes) {
    const auto white = DrawIcon(Logo([](int, int) { return true; }), palette, size);
    ASSERT_EQ(white.size(), static_cast<std::size_t>(size) * size * 3);
    EXPECT_TRUE(std::all_of(white.begin(), white.end(), [](std::uint8_t v) { return v == 255; }))
        << size;

    // White left of column 58, the square's middle: the icon's left half.
    const auto left = DrawIcon(Logo([](int x, int) { return x < 58; }), palette, size);
    EXPECT_NEAR(WhiteShare(left, size, false, size / 2), 0.5, 1.0 / size) << size;
    // White above row 40: 40 rows stand 48 columns tall, of the 116 across.
    const auto top = DrawIcon(Logo([](int, int y) { return y < 40; }), palette, size);
    EXPECT_NEAR(WhiteShare(top, size, true, size / 2), 48.0 / 116, 1.0 / size) << size;
  }
}

}  // namespace
}  // namespace tar::tools
