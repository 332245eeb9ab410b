/*
 * Writes tiny WAV files through WavWriter, then reads them back as raw bytes to check the header
 * and samples. The writer lives in an inner scope, so it is destroyed before the file is opened
 * for reading. The samples start at byte 44, two bytes each, and le16 and le32 pick little-endian
 * fields out by offset. The last test needs no file: creation itself must throw an error that
 * names the path.
 */
#include "host/wav_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace tar::host {
namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened to unsigned first: as a plain int, a value of 0x80 or more would be
  // shifted into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(WavWriter, Writes48kHz16BitMonoWithTheSizesFilledIn) {
  const auto path = std::filesystem::path(TAR_BUILD_DIR) / "wav_writer_test.wav";
  {
    WavWriter wav(path);
    const std::int16_t a[] = {0, 1, -1};
    const std::int16_t b[] = {32767, -32768};
    wav.onAudio(a);
    wav.onAudio(b);
    EXPECT_EQ(wav.samplesWritten(), 5u);
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> f{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(f.size(), 44u + 10u);
  EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0);
  // The RIFF size leaves out its own first 8 bytes: 54 bytes in the file, so 46.
  EXPECT_EQ(le32(f, 4), 36u + 10u);
  EXPECT_EQ(std::memcmp(f.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(le32(f, 16), 16u);
  EXPECT_EQ(le16(f, 20), 1);  // PCM
  EXPECT_EQ(le16(f, 22), 1);  // mono
  EXPECT_EQ(le32(f, 24), 48000u);
  // Bytes per second: 48000 samples of 2 bytes.
  EXPECT_EQ(le32(f, 28), 96000u);
  EXPECT_EQ(le16(f, 32), 2);
  EXPECT_EQ(le16(f, 34), 16);
  EXPECT_EQ(std::memcmp(f.data() + 36, "data", 4), 0);
  EXPECT_EQ(le32(f, 40), 10u);
  const std::int16_t expected[] = {0, 1, -1, 32767, -32768};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(static_cast<std::int16_t>(le16(f, 44 + 2 * i)), expected[i]);
  std::filesystem::remove(path);
}

TEST(WavWriter, StopsAtItsLimitWithAWholeFileOfWhatFits) {
  const auto path = std::filesystem::path(TAR_BUILD_DIR) / "wav_writer_limit_test.wav";
  {
    // The limit counts samples: the first call takes 3 of the 5, so the second has room for 2 of
    // its 3 and throws after writing them.
    WavWriter wav(path, 5);
    const std::int16_t a[] = {1, 2, 3};
    wav.onAudio(a);
    try {
      wav.onAudio(a);
      FAIL() << "no error at the limit";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string() + ": a WAV file holds at most 4 GiB"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(wav.samplesWritten(), 5u);
    // Finishing after the error must still leave a header that matches the five samples kept.
    wav.finish();
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> f{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(f.size(), 44u + 10u);
  EXPECT_EQ(le32(f, 4), 36u + 10u);
  EXPECT_EQ(le32(f, 40), 10u);
  EXPECT_EQ(le16(f, 44 + 8), 2);  // the fifth sample: the second of the call that reached the limit
  std::filesystem::remove(path);
}

TEST(WavWriter, NamesTheFileItCannotCreate) {
  const std::string path = "/nonexistent-folder/out.wav";
  try {
    WavWriter wav(path);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace tar::host
