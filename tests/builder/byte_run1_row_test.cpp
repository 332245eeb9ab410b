// Rows of every kind encode to ByteRun1 that the show's decoder turns back
// into the same 320 pixels, within the format's run limits.
#include <gtest/gtest.h>

#include <functional>

#include "formats/byte_run1.h"
#include "tools/builder/iff_picture.h"
#include "tools/builder/raster.h"

namespace tar::tools {
using formats::EncodeByteRun1Row;
namespace {

struct RowCase {
  const char* what;
  std::function<std::uint8_t(int)> pixel;
  std::vector<int> breaks;
};

TEST(ByteRun1Rows, EncodeAndDecodeBackWithinTheRunLimits) {
  const RowCase kCases[] = {
      {"one colour", [](int) { return 7; }, {}},
      {"alternating", [](int x) { return x % 2 ? 0x53 : 0x50; }, {}},
      {"noise", [](int x) { return static_cast<std::uint8_t>(raster::Hash(x) & 0xFF); }, {}},
      {"pairs", [](int x) { return static_cast<std::uint8_t>(x / 2); }, {}},
      {"runs of three", [](int x) { return static_cast<std::uint8_t>(x / 3); }, {}},
      {"long run after noise",
       [](int x) { return x < 100 ? static_cast<std::uint8_t>(x) : 9; },
       {}},
      {"breaks in runs and literals",
       [](int x) { return x < 160 ? 4 : static_cast<std::uint8_t>(x); },
       {1, 50, 159, 160, 200, 319}},
  };
  for (const auto& c : kCases) {
    std::vector<std::uint8_t> row(320);
    for (int x = 0; x < 320; ++x) row[x] = c.pixel(x);
    const auto enc = EncodeByteRun1Row(row.data(), 320, c.breaks);
    // Every control byte within -127..127, and no packet past the row.
    std::size_t i = 0;
    int out = 0;
    std::vector<int> starts;
    while (i < enc.size()) {
      const auto n = static_cast<std::int8_t>(enc[i]);
      ASSERT_NE(n, -128) << c.what;
      starts.push_back(out);
      out += n >= 0 ? n + 1 : -n + 1;
      i += n >= 0 ? n + 2 : 2;
    }
    EXPECT_EQ(i, enc.size()) << c.what;
    EXPECT_EQ(out, 320) << c.what;
    for (int b : c.breaks)
      EXPECT_NE(std::find(starts.begin(), starts.end(), b), starts.end())
          << c.what << ": no packet at " << b;
    std::vector<std::uint8_t> back(320);
    const auto res = formats::DecodeByteRun1(enc, back);
    EXPECT_EQ(res.consumed, enc.size()) << c.what;
    EXPECT_EQ(back, row) << c.what;
  }
  // A row of one colour takes the fewest bytes: three runs of 128, 128, 64.
  std::vector<std::uint8_t> flat(320, 1);
  EXPECT_EQ(EncodeByteRun1Row(flat.data(), 320).size(), 6u);
}

}  // namespace
}  // namespace tar::tools
