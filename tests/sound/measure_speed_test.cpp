#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/timer.h"
#include "sound/speed.h"

namespace tar::sound {
namespace {

// A BIOS whose tick counter runs from a clock that each poll advances.
class TickingBios final : public platform::Bios {
 public:
  TickingBios(std::int64_t pollNs, std::uint32_t firstTick) : pollNs_(pollNs), first_(firstTick) {}

  std::uint8_t pollTickLow() override {
    now_ += pollNs_;
    ++polls;
    return static_cast<std::uint8_t>(tickCount());
  }
  std::uint32_t tickCount() const override {
    // 65536 timer counts per tick.
    return first_ + static_cast<std::uint32_t>(now_ * platform::kPitHz / 65536 / 1'000'000'000);
  }
  std::uint64_t polls = 0;

  void setVideoMode(std::uint8_t) override {}
  std::uint8_t videoMode() const override { return 3; }
  void readDacBlock(std::uint8_t, std::uint16_t, std::uint8_t*) override {}
  void clearWindow(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
  bool keyAvailable() override { return false; }
  std::uint16_t readKey() override { return 0; }
  bool pushKey(std::uint16_t) override { return false; }
  int keysWaiting() const override { return 0; }

 private:
  std::int64_t pollNs_;
  std::uint32_t first_;
  std::int64_t now_ = 0;
};

TEST(MeasureSpeed, PollCostDecidesTheSpeedClass) {
  // Five ticks last 274.6 ms: about 33,520 / pollNs units of 8192 polls.
  struct Case {
    std::int64_t pollNs;
    std::uint8_t speedClass;
  } cases[] = {
      {2000, 0},
      {1700, 0},
      {1650, 1},
      {1200, 1},
      {1000, 2},
      {900, 2},
      {750, 3},
      {600, 3},
      {550, 4},
      {100, 4},
      {17, 4},
      {16, 0},  // more than 16,777,216 polls: the unit
                // counter wraps
      {1, 0},
  };
  for (const Case& c : cases) {
    for (std::uint32_t firstTick : {0u, 250u, 255u}) {  // t + 1 and t + 6 wrap at 256
      TickingBios bios(c.pollNs, firstTick);
      const std::uint16_t count = MeasureSpeed(bios);
      EXPECT_EQ(SpeedClassOf(count), c.speedClass)
          << "pollNs " << c.pollNs << " count " << count << " first tick " << firstTick;
    }
  }
}

TEST(MeasureSpeed, CountsUnitsOf8192PollsAndStopsAtTheWrap) {
  TickingBios slow(100, 7);
  const std::uint16_t count = MeasureSpeed(slow);
  // Polls from the start of tick 8 to the start of tick 13 (five ticks).
  const double fiveTickPolls = 5.0 * 65536 / platform::kPitHz * 1e9 / 100;
  EXPECT_NEAR(count, fiveTickPolls / 8192, 1.0);

  TickingBios fast(1, 7);
  EXPECT_EQ(MeasureSpeed(fast), 0);
  // The wait for the first tick, then exactly 2^24 polls that miss.
  const double waitPolls = 65536.0 / platform::kPitHz * 1e9;
  EXPECT_NEAR(static_cast<double>(fast.polls), waitPolls + 16'777'216.0, 2.0);
}

TEST(SpeedClass, BoundariesOfTheRateTable) {
  struct Case {
    std::uint16_t count;
    std::uint16_t rate;
  } cases[] = {{0, 0},      {19, 0},     {20, 7000},  {32, 7000},   {33, 9000},   {43, 9000},
               {44, 12000}, {59, 12000}, {60, 15000}, {256, 15000}, {2047, 15000}};
  for (const Case& c : cases) {
    EXPECT_EQ(100 * kRateTable[SpeedClassOf(c.count)], c.rate) << "count " << c.count;
  }
}

}  // namespace
}  // namespace tar::sound
