/*
 * Writes pictures with writePng and reads them back with readPng to compare pixels, size and pixel
 * aspect, then checks that failed writes throw a HostFailure naming the file. Each of those tests
 * works in its own TempDir. The last test needs no file: it scales a picture and samples the frame
 * for black bars.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/frame_scaler.h"
#include "host/host_failure.h"
#include "host/png_writer.h"
#include "png_read.h"
#include "temp_dir.h"

namespace tar::host {
namespace {

std::string bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A default-made iterator marks the end of the stream; a file that cannot be opened gives an
  // empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Png, PixelsAndAspectReadBack) {
  TempDir dir;
  Image image(320, 200);
  // Neighbouring bytes differ (0, 4, 8, 13, ...), so swapped channels or shifted rows would show.
  for (std::size_t i = 0; i < image.rgb.size(); ++i)
    image.rgb[i] = static_cast<std::uint8_t>(i * 31 / 7);
  const auto file = dir.path() / "a.png";
  // 6 to 5 makes a pixel 1.2 times as high as wide, so 320x200 stands as 320 to 240, or 4:3.
  writePng(file, image, {6, 5});
  const auto back = readPng(file);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.image.width, 320);
  EXPECT_EQ(back.image.height, 200);
  EXPECT_EQ(back.image.rgb, image.rgb);
  EXPECT_EQ(back.ppuX, 6u);
  EXPECT_EQ(back.ppuY, 5u);
  EXPECT_EQ(back.unit, PNG_RESOLUTION_UNKNOWN);
  // The same picture gives the same bytes.
  writePng(dir.path() / "b.png", image, {6, 5});
  EXPECT_EQ(bytes(file), bytes(dir.path() / "b.png"));
}

TEST(Png, FailuresNameTheFile) {
  TempDir dir;
  Image image(2, 2);
  const auto missing = dir.path() / "no" / "such" / "x.png";
  // One path lies in a folder that does not exist; the other is writable but its picture is empty.
  for (const auto& [file, picture] :
       {std::pair{missing, image}, std::pair{dir.path() / "y.png", Image{}}}) {
    try {
      writePng(file, picture, {1, 1});
      ADD_FAILURE() << file << " was written";
    } catch (const HostFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(file.string()), std::string::npos)
          << failure.what();
    }
  }
}

TEST(FrameScaler, LetterboxesTheFourByThreePicture) {
  platform::Picture picture;
  picture.width = 320;
  picture.height = 200;
  picture.rgb.assign(320 * 200 * 3, 200);
  FrameScaler scaler({1280, 720});
  const Image& frame = scaler.scale(picture);
  ASSERT_EQ(frame.width, 1280);
  ASSERT_EQ(frame.height, 720);
  // 960x720 in the middle: columns 160..1119.
  for (int x : {0, 159, 1120, 1279}) EXPECT_EQ(frame.rgb[(360 * 1280 + x) * 3], 0) << x;
  // Index * 3 is the red byte, sampled in the middle row on both sides of each bar's edge: (1280 -
  // 960) / 2 = 160.
  for (int x : {160, 640, 1119}) EXPECT_EQ(frame.rgb[(360 * 1280 + x) * 3], 200) << x;
  for (int y : {0, 719}) EXPECT_EQ(frame.rgb[(y * 1280 + 640) * 3], 200) << y;
}

}  // namespace
}  // namespace tar::host
