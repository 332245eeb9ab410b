// The ring of recent pictures gives each back exactly as it was put, with
// any number of colours, and holds only the latest refreshes of the run as
// it stands.
#include "hostkit/picture_ring.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tar::hostkit {
namespace {

// A 320x200 picture of `colours` distinct colours (at most 64000), each
// pixel's colour scattered from its index.
platform::Picture pictureOf(int colours, std::uint8_t seed = 0) {
  platform::Picture p;
  p.width = 320;
  p.height = 200;
  p.miscOutput = 0x63;
  p.rgb.resize(320 * 200 * 3);
  for (int i = 0; i < 320 * 200; ++i) {
    const std::uint32_t c = (static_cast<std::uint32_t>(i * 7919) % colours) * 2654435761u + seed;
    p.rgb[3 * i] = static_cast<std::uint8_t>(c >> 24);
    p.rgb[3 * i + 1] = static_cast<std::uint8_t>(c >> 16);
    p.rgb[3 * i + 2] = static_cast<std::uint8_t>(c >> 8);
  }
  return p;
}

TEST(PictureRing, GivesEachPictureBackExactly) {
  for (const int colours : {1, 2, 255, 256, 257, 5000}) {
    SCOPED_TRACE(colours);
    PictureRing ring(4);
    const platform::Picture put = pictureOf(colours);
    ring.put(7, 3, put);
    const platform::Picture* got = ring.picture(7);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->width, put.width);
    EXPECT_EQ(got->height, put.height);
    EXPECT_EQ(got->miscOutput, put.miscOutput);
    EXPECT_TRUE(got->rgb == put.rgb);
    EXPECT_EQ(ring.flipsBefore(7), 3u);
    // A byte a pixel while a byte tells the colours apart.
    EXPECT_EQ(ring.bytes() < put.rgb.size() / 2, colours <= 256) << ring.bytes();
  }
}

TEST(PictureRing, KeepsTheLatestRefreshesOfTheRunAsItStands) {
  PictureRing ring(4);
  for (std::uint64_t r = 10; r < 15; ++r)
    ring.put(r, r / 2, pictureOf(16, static_cast<std::uint8_t>(r)));
  EXPECT_FALSE(ring.has(10));
  for (std::uint64_t r = 11; r < 15; ++r) EXPECT_TRUE(ring.has(r)) << r;
  // A still screen shares the picture before.
  EXPECT_TRUE(ring.putSameAsLatest(15, 7));
  EXPECT_TRUE(ring.picture(15)->rgb == pictureOf(16, 14).rgb);
  // Back to refresh 13: what followed is another run's.
  const platform::Picture other = pictureOf(16, 99);
  ring.put(13, 6, other);
  EXPECT_TRUE(ring.has(12));
  EXPECT_FALSE(ring.has(14));
  EXPECT_FALSE(ring.has(15));
  EXPECT_TRUE(ring.picture(13)->rgb == other.rgb);
  ring.dropFrom(13);
  EXPECT_FALSE(ring.has(13));
  EXPECT_EQ(ring.picture(13), nullptr);
  EXPECT_TRUE(ring.picture(12)->rgb == pictureOf(16, 12).rgb);
}

// A palette step (a fade) changes the colours but not which pixel has
// which: the refreshes share their pixels and keep their own palettes.
TEST(PictureRing, APaletteStepSharesThePixelsOfTheRefreshBefore) {
  PictureRing ring(2);
  const platform::Picture first = pictureOf(200, 1), second = pictureOf(200, 2);
  ring.put(1, 0, first);
  const std::size_t one = ring.bytes();
  ring.put(2, 0, second);
  EXPECT_EQ(ring.bytes(), one + 200 * 3);
  EXPECT_TRUE(ring.picture(1)->rgb == first.rgb);
  EXPECT_TRUE(ring.picture(2)->rgb == second.rgb);
  // Other pixels are kept apart; the shared ones outlive the refresh that
  // first had them.
  const platform::Picture third = pictureOf(100, 2);
  ring.put(3, 1, third);
  EXPECT_FALSE(ring.has(1));
  EXPECT_EQ(ring.bytes(), 2 * 64000 + (200 + 100) * 3);
  EXPECT_TRUE(ring.picture(2)->rgb == second.rgb);
  EXPECT_TRUE(ring.picture(3)->rgb == third.rgb);
}

}  // namespace
}  // namespace tar::hostkit
