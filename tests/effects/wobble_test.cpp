/*
 * Checks the shift arithmetic and the row copying of the wobble effect. WobbleShift is tested
 * alone on a table of products; the fixture then runs DrawWobbleRows from a patterned background
 * into a page filled with a marker byte. Whole rows or single edge columns are compared
 * afterwards. The marker shows which columns the drawing left alone, so the page must be filled
 * afresh before each drawing.
 */
#include "effects/wobble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/display.h"

namespace tar::effects {
namespace {

using display::kPageBytes;
using display::kPageWidth;

constexpr std::uint8_t kUntouched = 0xEE;

resources::SineTable RoundedSine() {
  resources::SineTable table{};
  for (int d = 0; d < 360; ++d) {
    table[d] = static_cast<std::int16_t>(std::lround(255.0 * std::sin(d * M_PI / 180.0)));
  }
  return table;
}

TEST(WobbleShift, SignedSixteenBitProductShiftedDown) {
  // The expected shift is the product's low 16 bits, taken as signed and divided by 128, rounding
  // down: 40 * 255 = 10200 gives 79, but -10200 gives -80.
  struct Case {
    std::int16_t amplitude, sine;
    int shift;
  } cases[] = {
      {40, 255, 79},
      {40, -255, -80},
      {40, 1, 0},
      {40, -1, -1},
      {0, 255, 0},
      {1, -255, -2},
      {39, 128, 39},
      {-40, 255, -80},
      // 200 * 255 = 51000 wraps to -14536 in 16 bits.
      {200, 255, -114},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WobbleShift(c.amplitude, c.sine), c.shift)
        << "amplitude " << c.amplitude << " sine " << c.sine;
  }
}

class WobbleRows : public ::testing::Test {
 protected:
  WobbleRows() : background(kPageBytes), page(kPageBytes, kUntouched) {
    // Neighbouring bytes differ by 7 modulo 256, so within a row a value returns only after 256
    // columns and a row moved by a wrong amount shows.
    for (int i = 0; i < kPageBytes; ++i) background[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  }

  // Row `row` of the page holds the background row moved by `shift`, and the
  // uncovered columns still hold what the page held.
  void ExpectRowShifted(int row, int shift) const {
    // ASSERT_EQ leaves only this helper at the first mismatch; the caller goes on with its next
    // row.
    for (int x = 0; x < kPageWidth; ++x) {
      const int from = x - shift;
      const std::uint8_t want =
          (from >= 0 && from < kPageWidth) ? background[row * kPageWidth + from] : kUntouched;
      ASSERT_EQ(page[row * kPageWidth + x], want)
          << "row " << row << " column " << x << " shift " << shift;
    }
  }

  std::vector<std::uint8_t> background;
  std::vector<std::uint8_t> page;
};

TEST_F(WobbleRows, ExtremeShiftsLeaveTheUncoveredColumnsAlone) {
  resources::SineTable sine{};
  sine[0] = 255;   // row 0: +79, columns 0..78 untouched
  sine[1] = -255;  // row 1: -80, columns 240..319 untouched
  sine[2] = 1;     // row 2: 0
  sine[3] = -1;    // row 3: -1, column 319 untouched
  DrawWobbleRows(background.data(), page.data(), sine, {0, 40});
  const int shifts[] = {79, -80, 0, -1};
  for (int row = 0; row < 4; ++row) ExpectRowShifted(row, shifts[row]);
}

TEST_F(WobbleRows, WaveRunsDownThePictureFromThePhase) {
  const resources::SineTable sine = RoundedSine();
  // Phase plus row picks the sine entry, wrapping at 360: with phase 351, row 9 reads entry 0 and
  // row 8 entry 359. Phase 27 and row 63 read entry 90, so 13 * 255 = 3315 gives 25.
  struct Case {
    std::int16_t phase, amplitude;
    int row, shift;
  } cases[] = {
      {0, 40, 0, 0},     {0, 40, 90, 79}, {0, 40, 180, 0},  {0, 40, 181, -2},
      {0, 40, 199, -26}, {351, 40, 9, 0}, {351, 40, 8, -2}, {351, 40, 99, 79},
      {0, 0, 90, 0},     {0, 0, 199, 0},  {27, 13, 63, 25},
  };
  for (const Case& c : cases) {
    std::fill(page.begin(), page.end(), kUntouched);
    DrawWobbleRows(background.data(), page.data(), sine, {c.phase, c.amplitude});
    SCOPED_TRACE(::testing::Message() << "phase " << c.phase << " amplitude " << c.amplitude);
    ExpectRowShifted(c.row, c.shift);
  }
}

TEST_F(WobbleRows, EveryRowMovesLeftBelowHalfAWave) {
  const resources::SineTable sine = RoundedSine();
  DrawWobbleRows(background.data(), page.data(), sine, {0, 40});
  for (int row = 181; row < 200; ++row) {
    EXPECT_EQ(page[row * kPageWidth + kPageWidth - 1], kUntouched) << "row " << row;
  }
  // Even the smallest sine here moves a row: entry 179 rounds to 4, and 40 * 4 = 160 gives a shift
  // of 1, leaving column 0 uncovered.
  for (int row = 1; row < 180; ++row) {
    EXPECT_EQ(page[row * kPageWidth], kUntouched) << "row " << row;
  }
}

}  // namespace
}  // namespace tar::effects
