/*
 * Checks RGB to limited-range YUV on single colours, then the scaling of a whole picture into a
 * planar frame, whose expected samples are the values the colour table fixes.
 */
#include "host/yuv_frame.h"

#include <gtest/gtest.h>

namespace tar::host {
namespace {

// Red by hand: Y = 16 + 219 * 0.2126 = 62.6, so 63; its Cr is the top of the range, 128 + 112 =
// 240.
TEST(YuvFrame, Bt709LimitedRange) {
  const struct {
    std::uint8_t r, g, b;
    std::array<std::uint8_t, 3> yuv;
  } cases[] = {
      {0, 0, 0, {16, 128, 128}},        {255, 255, 255, {235, 128, 128}},
      {128, 128, 128, {126, 128, 128}}, {255, 0, 0, {63, 102, 240}},
      {0, 255, 0, {173, 42, 26}},       {0, 0, 255, {32, 240, 118}},
      {255, 255, 0, {219, 16, 138}},    {0, 255, 255, {188, 154, 16}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(yuvFor(c.r, c.g, c.b), c.yuv) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(YuvFrame, PictureInTheMiddleOnBlack) {
  platform::Picture picture;
  picture.width = 320;
  picture.height = 200;
  picture.rgb.resize(320 * 200 * 3);
  for (int i = 0; i < 320 * 200; ++i) {  // red left half, blue right half
    const bool left = i % 320 < 160;
    picture.rgb[i * 3] = left ? 255 : 0;
    picture.rgb[i * 3 + 2] = left ? 0 : 255;
  }
  // 320x200 is shown as 4:3, not with square pixels: 720 * 4 / 3 = 960 wide, which leaves (1280 -
  // 960) / 2 = 160 on either side.
  YuvFrameScaler scaler({1280, 720});
  const auto& f = scaler.scale(picture);
  ASSERT_EQ(f.size(), 1280u * 720 * 3 / 2);
  // Cb and Cr follow the luma at half size each way, so luma column 160 is chroma column 80 and
  // the colour edge at 640 is 320.
  const std::uint8_t* cb = f.data() + 1280 * 720;
  const std::uint8_t* cr = cb + 640 * 360;
  // The 960x720 picture spans columns 160..1119; black bars beside it.
  for (int y : {0, 359, 719}) {
    EXPECT_EQ(f[y * 1280 + 159], 16);
    EXPECT_EQ(f[y * 1280 + 160], 63);  // red
    EXPECT_EQ(f[y * 1280 + 639], 63);
    EXPECT_EQ(f[y * 1280 + 640], 32);  // blue
    EXPECT_EQ(f[y * 1280 + 1119], 32);
    EXPECT_EQ(f[y * 1280 + 1120], 16);
    EXPECT_EQ(cb[y / 2 * 640 + 79], 128);
    EXPECT_EQ(cr[y / 2 * 640 + 80], 240);
    EXPECT_EQ(cb[y / 2 * 640 + 320], 240);
    EXPECT_EQ(cr[y / 2 * 640 + 559], 118);
    EXPECT_EQ(cr[y / 2 * 640 + 560], 128);
  }
}

}  // namespace
}  // namespace tar::host
