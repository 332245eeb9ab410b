// An ordinary tool reads our picture: ffmpeg decodes the FORM to the same
// pixels and colours as the show's decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "built_file.h"
#include "formats/byte_run1.h"
#include "formats/chunk_scan.h"
#include "tools/builder/layout_check.h"

namespace tar::tools {
namespace {

TEST(PictureInFfmpeg, DecodesToTheSamePixelsAndColours) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ffmpeg is not installed";
  const LayoutReport r = CheckProgramFile(testing::BuiltProgramFile());
  ASSERT_TRUE(r.errors.empty());
  const auto& s = r.picture_section;
  const std::size_t form =
      8 + (std::size_t(s[4]) << 24 | std::size_t(s[5]) << 16 | s[6] << 8 | s[7]);
  ASSERT_LE(form, s.size());

  // Our decoder: the show's chunk scan and ByteRun1 over the section.
  const auto cmap = formats::FindChunk(s, 0, "CMAP");
  const auto body = formats::FindChunk(s, 0, "BODY");
  ASSERT_TRUE(cmap && body);
  std::vector<std::uint8_t> pixels(64000);
  const auto res = formats::DecodeByteRun1({s.data() + *body + 8, s.size() - *body - 8}, pixels);
  ASSERT_EQ(res.written, 64000u);

  const auto dir =
      std::filesystem::temp_directory_path() / ("tar_builder_ffmpeg_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto iff = dir / "logo.iff";
  const auto rgb = dir / "logo.rgb";
  {
    std::ofstream out(iff, std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(form));
  }
  const std::string cmd = "ffmpeg -v error -y -i '" + iff.string() +
                          "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + rgb.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto out = testing::ReadFileBytes(rgb.string());
  std::filesystem::remove_all(dir);
  ASSERT_EQ(out.size(), 64000u * 3);

  int mismatches = 0;
  for (std::size_t i = 0; i < 64000 && mismatches < 5; ++i) {
    for (int c = 0; c < 3; ++c) {
      // The colour map holds 8-bit values whose top six bits are the DAC's.
      const std::uint8_t ours = s[*cmap + 8 + 3 * pixels[i] + c];
      EXPECT_EQ(ours >> 2, r.palette[pixels[i]].r * (c == 0) + r.palette[pixels[i]].g * (c == 1) +
                               r.palette[pixels[i]].b * (c == 2));
      if (out[3 * i + c] != ours) {
        ++mismatches;
        ADD_FAILURE() << "pixel " << i % 320 << "," << i / 320 << " component " << c << ": ffmpeg "
                      << int(out[3 * i + c]) << ", ours " << int(ours);
      }
    }
  }
}

}  // namespace
}  // namespace tar::tools
