// What the view takes out: palette files, both pages at a flip, and the
// lossless clips, checked against the flip dump and the screenshots.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "host/palette_file.h"
#include "png_read.h"
#include "program_dir.h"

namespace tar::host {
namespace {

// A page is 320 x 200 with one byte a pixel. In the flip dump each record is such a page followed
// by its 256 DAC entries of three bytes, 64768 bytes in all.
constexpr std::size_t kPage = 64000;
constexpr std::size_t kFlipRecord = kPage + 768;

TEST(PaletteFile, GimpAndJascTextOfAKnownPalette) {
  std::array<std::uint8_t, 768> dac{};
  dac[3] = 63, dac[4] = 0, dac[5] = 32;                   // entry 1
  // The stray bits have to be masked off before scaling: 0xD5 & 0x3F is 0x15, or 21, which widens
  // to 21 << 2 | 21 >> 4 = 85. With them left in, the last blue below would not be 85.
  dac[765] = 1, dac[766] = 0x2A, dac[767] = 0x15 | 0xC0;  // entry 255, two stray bits
  const std::string gpl = gimpPaletteText(dac, "flip 7");
  const std::string head = "GIMP Palette\nName: flip 7\nColumns: 16\n#\n";
  ASSERT_EQ(gpl.substr(0, head.size()), head);
  std::string want =
      head + "  0   0   0\tIndex 0 (6-bit 00 00 00)\n" + "255   0 130\tIndex 1 (6-bit 3F 00 20)\n";
  // Entries 0, 1 and 255 are spelled out around this loop, which covers the black ones between.
  // Colours are padded to three places, the index is not.
  for (int i = 2; i < 255; ++i) {
    want += "  0   0   0\tIndex " + std::to_string(i) + " (6-bit 00 00 00)\n";
  }
  want += "  4 170  85\tIndex 255 (6-bit 01 2A 15)\n";
  EXPECT_EQ(gpl, want);

  // Unlike the GIMP text, this one has CRLF line ends and no padding, and the 6-bit values do not
  // appear.
  std::string pal = "JASC-PAL\r\n0100\r\n256\r\n0 0 0\r\n255 0 130\r\n";
  for (int i = 2; i < 255; ++i) pal += "0 0 0\r\n";
  pal += "4 170 85\r\n";
  EXPECT_EQ(jascPaletteText(dac), pal);

  // The ending is matched whatever its case, and an unknown one gives no format instead of a
  // default.
  EXPECT_EQ(paletteFormatFor("a.GPL"), PaletteFormat::Gimp);
  EXPECT_EQ(paletteFormatFor("a.pal"), PaletteFormat::Jasc);
  EXPECT_FALSE(paletteFormatFor("a.act"));
}

bool builtAndReady() {
  return std::filesystem::exists(builtTarmelin()) && std::filesystem::exists(builtProgramFile());
}

// The 8-bit RGB of a page through a 6-bit DAC, as the pictures show it.
std::vector<std::uint8_t> throughDac(const std::string& page, const std::string& dac) {
  std::vector<std::uint8_t> rgb;
  // The index is taken as unsigned char because a plain char may be signed, and colours from 128
  // up would then index before the start of the DAC.
  for (unsigned char index : page) {
    for (int k = 0; k < 3; ++k) {
      const auto v = static_cast<std::uint8_t>(dac[index * 3u + static_cast<unsigned>(k)] & 0x3F);
      // The top two bits are repeated at the bottom so that the full range is reached: 63 becomes
      // 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
      rgb.push_back(static_cast<std::uint8_t>(v << 2 | v >> 4));
    }
  }
  return rgb;
}

TEST(Exports, PagesAndPaletteAtAFlipAreTheFlipDumps) {
  if (!builtAndReady()) GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  ProgramDir dir;
  // Flip 120 lies in the opening's wobble, 300 in the first pass; each is
  // checked against the dump of its own flip and of the one before.
  const auto r = dir.run({"--headless", "--stop-after-flips", "300", "--dump-flips", "f.bin",
                          "--export-pages", "120:w", "--export-pages", "300:p", "--export-palette",
                          "300:p.gpl", "--export-palette", "120:w.pal"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string dump = readFile(dir / "f.bin");
  // The exact size shows that the dump ends with flip 300, and keeps the offsets taken below
  // inside it.
  ASSERT_EQ(dump.size(), 300 * kFlipRecord);
  // Flips count from 1, so flip 120 starts at 119 * 64768 = 7707392. A flip of 0 would wrap the
  // offset, and substr would throw.
  auto page = [&](int flip) { return dump.substr((flip - 1) * kFlipRecord, kPage); };
  auto dac = [&](int flip) { return dump.substr((flip - 1) * kFlipRecord + kPage, 768); };
  for (const auto& [name, flip] : {std::pair{"w", 120}, std::pair{"p", 300}}) {
    SCOPED_TRACE(name);
    const PngRead shown = readPng(dir / (std::string(name) + "-shown.png"));
    const PngRead drawn = readPng(dir / (std::string(name) + "-drawn.png"));
    ASSERT_TRUE(shown.ok && drawn.ok);
    EXPECT_EQ(shown.image.width, 320);
    EXPECT_EQ(shown.image.height, 200);
    EXPECT_EQ(shown.image.rgb, throughDac(page(flip), dac(flip)));
    // The page drawn next still holds the flip before's, seen through this DAC.
    EXPECT_EQ(drawn.image.rgb, throughDac(page(flip - 1), dac(flip)));
    // If both pages were alike, files swapped between shown and drawn would go unnoticed.
    EXPECT_NE(shown.image.rgb, drawn.image.rgb);
  }
  const std::string gpl = readFile(dir / "p.gpl");
  // Kept in a variable because the palette text is made from a pointer into these bytes, which
  // must outlive the call.
  const auto d = dac(300);
  EXPECT_EQ(gpl, gimpPaletteText({reinterpret_cast<const std::uint8_t*>(d.data()), 768},
                                 "tarmelin flip 300"));
  const auto w = dac(120);
  EXPECT_EQ(readFile(dir / "w.pal"),
            jascPaletteText({reinterpret_cast<const std::uint8_t*>(w.data()), 768}));
}

// One stream's fields as ffprobe gives them.
std::string probeField(const ProgramDir& dir, const std::string& file, const std::string& field) {
  // Only the bare value is printed, without section wrapper or key, so it can be compared as it
  // stands once the line end is gone.
  const auto r = runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "stream=" + field, "-of", "default=noprint_wrappers=1:nokey=1", file},
                            dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(Exports, LosslessClipsHoldTheScreenshotsOfTheirRefreshes) {
  if (!builtAndReady()) GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
  if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  ProgramDir dir;
  // The pictures of every refresh of a headless run, and clips of the same run.
  constexpr int kFlips = 150;
  // An ASSERT needs a function returning void, and on failure it leaves only this lambda.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"--stop-after-flips", std::to_string(kFlips)});
    const auto r = dir.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
  };
  // Only every tenth refresh gets a picture, so the refreshes compared below must be multiples of
  // 10.
  run({"--headless", "--png-dir", "shots", "--png-every", "10"});
  struct Clip {
    const char* file;
    std::vector<std::string> more;
    const char* codec;
    const char* pixels;
  };
  const Clip clips[] = {{"c.mkv", {"--lossless"}, "ffv1", "bgr0"},
                        {"c.apng", {}, "apng", "rgb24"},
                        {"c.gif", {}, "gif", "bgra"},
                        {"big.mkv", {"--lossless", "--record-size", "640x400"}, "ffv1", "bgr0"}};
  for (const Clip& c : clips) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {"--record", c.file};
    args.insert(args.end(), c.more.begin(), c.more.end());
    run(args);
    EXPECT_EQ(probeField(dir, c.file, "codec_name"), c.codec);
    EXPECT_EQ(probeField(dir, c.file, "pix_fmt"), c.pixels);
    // The big clip is 640x400, so each screenshot pixel must appear there as a 2 x 2 block.
    const int scale = std::string(c.file) == "big.mkv" ? 2 : 1;
    EXPECT_EQ(probeField(dir, c.file, "width"), std::to_string(320 * scale));
    // Passthrough keeps ffmpeg from repeating or dropping frames, which would shift every later
    // frame against its refresh number. The -y lets each clip replace the raw frames of the one
    // before.
    const auto decoded =
        runProcess({"ffmpeg", "-v", "error", "-y", "-i", c.file, "-map", "0:v", "-fps_mode",
                    "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "frames.rgb"},
                   dir.path());
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const std::string frames = readFile(dir / "frames.rgb");
    const std::size_t frameBytes = std::size_t{320} * 200 * 3 * scale * scale;
    // Frame i is refresh i + 1: the wobble's, the first pass's, the last
    // one with a picture in the series.
    const std::size_t count = frames.size() / frameBytes;
    // More than 250 frames guarantee that refreshes 150 and 240 exist. The last choice rounds down
    // to a picture that was saved: 257 frames would give 250.
    ASSERT_GT(count, 250u);
    for (const std::size_t refresh : {std::size_t{150}, std::size_t{240}, count / 10 * 10}) {
      char name[40];
      std::snprintf(name, sizeof name, "shots/refresh-%07zu.png", refresh);
      const PngRead shot = readPng(dir / name);
      ASSERT_TRUE(shot.ok) << name;
      ASSERT_EQ(shot.image.width, 320);
      const char* frame = frames.data() + (refresh - 1) * frameBytes;
      // One flag for the whole picture stops the loops at the first difference and gives one
      // failure per refresh instead of thousands.
      bool same = true;
      for (int y = 0; y < 200 * scale && same; ++y) {
        for (int x = 0; x < 320 * scale && same; ++x) {
          // Dividing by the scale leads back to the source pixel: at scale 2, x = 5 and y = 3 come
          // from pixel (2, 1), byte (320 + 2) * 3 = 966.
          const std::size_t at = (std::size_t(y / scale) * 320 + std::size_t(x / scale)) * 3;
          const std::size_t to = (std::size_t(y) * 320 * scale + std::size_t(x)) * 3;
          for (int k = 0; k < 3; ++k) {
            // Without the cast a byte of 200 could read as -56 where char is signed, and never
            // equal the picture's value.
            same = same && static_cast<std::uint8_t>(frame[to + k]) == shot.image.rgb[at + k];
          }
        }
      }
      EXPECT_TRUE(same) << "refresh " << refresh;
    }
  }
}

}  // namespace
}  // namespace tar::host
