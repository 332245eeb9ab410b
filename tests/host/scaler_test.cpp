#include "host/scaler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace tar::host {
namespace {

// A picture where every pixel has its own colour.
std::vector<std::uint8_t> distinct(int w, int h) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 13);
      p[2] = static_cast<std::uint8_t>(x ^ y);
    }
  }
  return rgb;
}

TEST(Scaler, WholeFactorsCopyPixelsExactly) {
  const struct {
    int sw, sh, tw, th;
  } cases[] = {{320, 200, 1280, 1000}, {320, 200, 320, 200}, {720, 400, 1440, 1200}, {4, 3, 12, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th);
    const auto src = distinct(c.sw, c.sh);
    Resampler r(c.sw, c.sh, c.tw, c.th);
    Image out;
    r.run(src.data(), out);
    Image expected;
    prescale(src.data(), c.sw, c.sh, c.tw / c.sw, c.th / c.sh, expected);
    ASSERT_EQ(out.width, c.tw);
    ASSERT_EQ(out.height, c.th);
    EXPECT_EQ(out.rgb, expected.rgb);
  }
}

// Every source pixel gets the same share of the target: none comes out
// wider or taller than another, and each target pixel's weights sum to one.
TEST(Scaler, EverySourcePixelGetsTheSameShare) {
  const struct {
    int source, target;
  } cases[] = {{200, 960}, {200, 720}, {400, 960}, {720, 1280}, {320, 960}, {200, 150}, {720, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
    Resampler r(c.source, 2, c.target, 2);
    std::map<int, std::uint64_t> share;
    for (int x = 0; x < c.target; ++x) {
      std::uint32_t sum = 0;
      int last = -1;
      for (const auto& tap : r.columnTaps(x)) {
        sum += tap.weight;
        EXPECT_GT(tap.source, last);  // ordered, each source once
        last = tap.source;
        share[tap.source] += tap.weight;
      }
      EXPECT_EQ(sum, Resampler::kOne);
      // An enlargement blends at most two neighbours into a target pixel.
      if (c.target >= c.source) {
        EXPECT_LE(r.columnTaps(x).size(), 2u);
      }
    }
    ASSERT_EQ(share.size(), static_cast<std::size_t>(c.source));
    const double exact = static_cast<double>(c.target) / c.source * Resampler::kOne;
    for (const auto& [source, total] : share) {
      EXPECT_NEAR(static_cast<double>(total), exact, 3.0) << "source pixel " << source;
    }
  }
}

TEST(Scaler, FlatColourStaysFlatAndEdgesStayWithinOnePixel) {
  // Left half red, right half blue, 320x200 into 1280x960: the rows stay
  // identical and only the one target column on the edge may blend.
  std::vector<std::uint8_t> src(320 * 200 * 3);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      std::uint8_t* p = &src[(y * 320 + x) * 3];
      p[0] = x < 161 ? 255 : 0;
      p[2] = x < 161 ? 0 : 255;
    }
  }
  Resampler r(320, 200, 1200, 900);  // 3.75 across: blends at the edge
  Image out;
  r.run(src.data(), out);
  int blended = 0;
  for (int x = 0; x < 1200; ++x) {
    const std::uint8_t* p = &out.rgb[(450 * 1200 + x) * 3];
    EXPECT_EQ(p[0] + p[2], 255) << x;  // the weights of a pixel sum to one
    EXPECT_EQ(p[1], 0);
    if (p[0] != 0 && p[0] != 255) ++blended;
    if (x < 600) {
      EXPECT_EQ(p[0], 255) << x;
    } else if (x > 605) {
      EXPECT_EQ(p[2], 255) << x;
    }
  }
  EXPECT_LE(blended, 1);
  for (int y = 0; y < 900; ++y) {
    EXPECT_EQ(0, std::memcmp(&out.rgb[y * 1200 * 3], &out.rgb[450 * 1200 * 3], 1200 * 3)) << y;
  }
}

TEST(Scaler, PrescaleFactorReachesTheTarget) {
  const struct {
    int source, target, factor;
  } cases[] = {{320, 960, 3}, {200, 720, 4}, {200, 960, 5}, {720, 960, 2},
               {400, 400, 1}, {400, 300, 1}, {320, 321, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(prescaleFactor(c.source, c.target), c.factor) << c.source << " -> " << c.target;
  }
}

}  // namespace
}  // namespace tar::host
