// The show's module as players see it.
#include "tools/music/module.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "tests/music/xmp_session.h"

namespace tar::music {
namespace {

constexpr std::size_t kModuleLimit = 196560;  // what three 65,520-byte reads take
// The 48-byte header, 31 instrument records of 32 bytes and the 128-byte order list come first, so
// the patterns begin at byte 1168.
constexpr std::size_t kPatternsAt = 48 + 31 * 32 + 128;

// Built on the first call and then shared by reference, so the tests below look at the same bytes.
// The first test builds a second copy to compare with it.
const std::vector<std::uint8_t>& Module() {
  static const std::vector<std::uint8_t> bytes = BuildModule();
  return bytes;
}

// Reads a little-endian 16-bit value: bytes 0x34 0x12 give 0x1234. The index is not range-checked,
// so the caller must keep at + 1 inside the vector.
int Word(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

TEST(ShowModule, IsTheSameEveryTimeAndFitsTheModuleArea) {
  EXPECT_EQ(BuildModule(), Module());
  EXPECT_LE(Module().size(), kModuleLimit);
}

TEST(ShowModule, KeepsTheRulesEveryPlayerReadsAlike) {
  const auto& m = Module();
  EXPECT_EQ(m[31], 21);
  EXPECT_EQ(m[32], 0x60);  // speed 6, no tempo factor
  const int patterns = m[33];
  EXPECT_GE(patterns, 1);
  EXPECT_LE(patterns, 64);
  EXPECT_LE(m[34], 64);

  // Orders end with 99 and name stored patterns only.
  std::size_t orders = 0;
  // The order list follows the header and instrument records, 48 + 31 * 32 = 1040. The count is
  // tested first, so a list without a 99 stops at 128 and fails the check after the loop.
  while (orders < 128 && m[1040 + orders] != 99) {
    EXPECT_LT(m[1040 + orders], patterns);
    ++orders;
  }
  EXPECT_LT(orders, 128u);

  std::set<int> effects;
  std::set<int> instrumentsUsed;
  for (std::size_t p = 0; p < static_cast<std::size_t>(patterns); ++p) {
    for (std::size_t cell = 0; cell < 256; ++cell) {
      // A pattern takes 256 cells of 4 bytes, 1024 in all, so cell 5 of pattern 1 lies at 1168 +
      // 1024 + 20 = 2212.
      const std::size_t at = kPatternsAt + p * 1024 + cell * 4;
      const int effect = m[at + 2] & 0x0F;
      effects.insert(effect);
      if (effect == 1) {
        EXPECT_EQ(m[at + 3] & 0x0F, 0) << "set speed with a tempo factor";
      }
      // Note bytes from 0x60 up start no note, so their instrument bits are not collected. The
      // instrument number is the upper five bits: 0x10 gives 2.
      if (m[at] < 0x60) instrumentsUsed.insert(m[at + 1] >> 3);
    }
  }
  // Volume slide, portamento, vibrato, pattern break and arpeggio all occur.
  for (int effect : {4, 7, 8, 3, 10}) EXPECT_TRUE(effects.count(effect)) << "effect " << effect;

  for (int i : instrumentsUsed) {
    SCOPED_TRACE("instrument " + std::to_string(i));
    // Instruments count from 1. A zero must stop the test here, because the record offset would
    // wrap round to byte 16, inside the header.
    ASSERT_GE(i, 1);
    const std::size_t record = 48 + static_cast<std::size_t>(i - 1) * 32;
    // The sample position is stored in units of 16 bytes, which lets a 16-bit word reach beyond 64
    // KB: 0x0100 means byte 4096.
    const std::size_t data = 16u * static_cast<std::size_t>(Word(m, record + 14));
    const int length = Word(m, record + 16);
    EXPECT_GT(length, 0);
    EXPECT_GT(m[record + 22], 0);
    EXPECT_LE(data + static_cast<std::size_t>(length), m.size());
    const int loopStart = Word(m, record + 18), loopEnd = Word(m, record + 20);
    // 0xFFFF as the loop end marks a sample that plays once, so it has no seam to measure.
    if (loopEnd == 0xFFFF) continue;
    // A sustained sound loops without a click: the step from its last byte
    // back to its first is no larger than the steps inside it.
    int largest = 0;
    for (int k = loopStart + 1; k < loopEnd; ++k) {
      // Samples are signed bytes. Without the casts a step from 1 to -1, stored as 0x01 and 0xFF,
      // would count as 254 instead of 2.
      largest = std::max(largest, std::abs(static_cast<std::int8_t>(m[data + k]) -
                                           static_cast<std::int8_t>(m[data + k - 1])));
    }
    // The loop end is exclusive, so the last byte heard before the jump back is at loopEnd - 1.
    const int seam = std::abs(static_cast<std::int8_t>(m[data + loopStart]) -
                              static_cast<std::int8_t>(m[data + loopEnd - 1]));
    EXPECT_LE(seam, largest);
  }
}

TEST(ShowModule, LibxmpPlaysItLoudCleanAndLongAtEveryMixingRate) {
  test::XmpSession xmp(Module());
  ASSERT_TRUE(xmp.loaded());
  EXPECT_EQ(xmp.module().chn, 4);
  for (int rate : {7000, 11025, 15000}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    const auto played = xmp.Play(rate, true);
    ASSERT_TRUE(played.ok);
    EXPECT_GE(played.totalTimeMs, 90000);
    const double seconds = static_cast<double>(played.samples.size()) / rate;
    EXPECT_GE(seconds, 90.0);
    int peak = 0;
    double all = 0;
    // Whole seconds only: a remainder shorter than one second is not measured, so a short tail
    // cannot fail the silence check.
    for (std::size_t second = 0; second + rate <= played.samples.size(); second += rate) {
      double sum = 0;
      for (std::size_t i = second; i < second + rate; ++i) {
        const int v = played.samples[i];
        peak = std::max(peak, std::abs(v));
        sum += v * v;
      }
      all += sum;
      EXPECT_GT(std::sqrt(sum / rate), 2.0) << "near silence in second " << second / rate;
    }
    // Together with the next check this accepts peaks from 65 to 126, loud but short of the 8-bit
    // limit of 127.
    EXPECT_LT(peak, 127) << "the 8-bit mix reaches its limit";
    EXPECT_GT(peak, 64) << "the mix stays quiet";
    EXPECT_GT(std::sqrt(all / static_cast<double>(played.samples.size())), 12.0);
  }
}

TEST(ShowModule, OpenmptReadsItWithoutComplaint) {
  std::FILE* probe = popen("openmpt123 --version 2>/dev/null", "r");
  // popen starts a shell and so succeeds even when the program is missing. Only a first byte of
  // output shows that it is there.
  const bool present = probe && std::fgetc(probe) != EOF;
  if (probe) pclose(probe);
  if (!present) GTEST_SKIP() << "openmpt123 is not installed";

  const std::string path = std::string(TAR_BUILD_DIR) + "/tests_music_show.stm";
  {
    // The block closes the stream, which flushes the module to disk before the other process opens
    // it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(Module().data()),
              static_cast<std::streamsize>(Module().size()));
  }
  std::string output;
  // Standard error is merged into the pipe, so complaints printed there are searched too.
  std::FILE* run = popen(("openmpt123 --info '" + path + "' 2>&1").c_str(), "r");
  ASSERT_NE(run, nullptr);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, run)) output += buffer;
  EXPECT_EQ(pclose(run), 0) << output;

  std::string lower = output;
  // Lower case lets one search find "Warning" and "WARN" alike. The cast keeps bytes above 127
  // from reaching tolower as negative values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower.find("warn"), std::string::npos) << output;
  EXPECT_EQ(lower.find("error"), std::string::npos) << output;
  EXPECT_NE(output.find("Channels...: 4"), std::string::npos) << output;
  const std::string label = "Duration...: ";
  const std::size_t at = output.find(label);
  ASSERT_NE(at, std::string::npos) << output;
  int minutes = 0, seconds = 0;
  // Reading stops after the whole seconds: "1:35.200" gives 1 and 35, which is 95 seconds.
  ASSERT_EQ(std::sscanf(output.c_str() + at + label.size(), "%d:%d", &minutes, &seconds), 2)
      << output;
  EXPECT_GE(minutes * 60 + seconds, 90) << output;
}

}  // namespace
}  // namespace tar::music
