#include <gtest/gtest.h>

#include "show_fixture.h"

namespace tar::show {
namespace {

using testing::ShowFixture;
using testing::Snapshot;

constexpr std::uint64_t kPasses = 3;

// The flips of pass `pass` (from 0) in call order.
std::vector<Snapshot> PassFlips(const std::vector<Snapshot>& all, std::uint64_t pass) {
  const auto first = all.begin() + kOpeningFlips + pass * kPassFlips;
  return {first, first + kPassFlips};
}

class TimelineRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run = new ShowFixture();
    run->recorder.stopAfter = kOpeningFlips + kPasses * kPassFlips;
    EXPECT_THROW(run->Run(), testing::Recorder::Stopped);
  }
  static void TearDownTestSuite() {
    delete run;
    run = nullptr;
  }
  static const std::vector<Snapshot>& flips() { return run->recorder.snapshots; }
  static ShowFixture* run;
};
ShowFixture* TimelineRun::run = nullptr;

TEST_F(TimelineRun, TheOpeningWobblesInAndHooksTheTickAtItsEnd) {
  ASSERT_EQ(flips().size(), kOpeningFlips + kPasses * kPassFlips);
  EXPECT_EQ(flips()[1].WobbleAmplitude, 40);   // first wobble frame
  EXPECT_EQ(flips()[158].WobbleAmplitude, 0);  // after wobble frame 157
  EXPECT_EQ(flips()[161].WobbleAmplitude, 0);  // the extra unshifted frame
  EXPECT_EQ(flips()[kOpeningFlips - 1].Hooked, 0);
  EXPECT_EQ(flips()[kOpeningFlips].Hooked, 1);
  EXPECT_EQ(run->data->Wobble.WobblePhase, 0);  // 160 steps of 9 degrees
}

TEST_F(TimelineRun, PhasesSetTheirVariablesAtTheirFlips) {
  struct Landmark {
    int flip;  // within the pass, from 1
    std::int16_t zoom, centreX, centreY, speedX, baseShade;
    std::uint16_t shadow;
    std::uint8_t outline;
  } landmarks[] = {
      {1, 0, 160, 100, -4, 176, 0, 1},  // flash into the build cube
      {2, 0, 160, 100, -4, 176, 0, 1},
      {121, 59, 160, 100, -4, 176, 0, 1},  // last growing frame
      {122, 60, 160, 100, -4, 176, 0, 1},
      {342, 60, 160, 100, -2, 208, 0, 1},  // phase 4
      {612, 60, 160, 100, 3, 208, 0, 1},   // phase 6 shrinks 60..50
      {622, 50, 160, 100, 3, 208, 0, 1},
      {623, 49, 160, 100, 1, 208, 0, 1},   // phase 7
      {703, 49, 160, 100, -5, 208, 0, 1},  // flash into the textured cube
      {854, 48, 160, 100, -5, 208, 0, 1},  // phase 9 without polls
      {868, 34, 160, 100, -5, 208, 0, 1},
      {869, 34, 140, 100, -4, 208, 0, 1},   // flash into the lit floor
      {1345, 34, 140, 100, -4, 208, 0, 1},  // flash into the textured floor
      {1651, 48, 140, 100, -4, 208, 0, 0},  // flash into the grey portraits
      {1952, 47, 140, 100, -4, 208, 0, 0},  // phase 13
      {1965, 34, 140, 100, -4, 208, 0, 0},
      {1966, 34, 140, 95, -4, 208, 1, 0},  // flash into the shadows
      {2266, 34, 140, 95, -4, 208, 1, 0},
      {2267, 34, 140, 95, -4, 208, 0, 0},  // flash into phase 15
      {2268, 34, 140, 95, -4, 208, 0, 0},
      {2269, 35, 140, 95, -4, 208, 0, 0},
      {2303, 52, 140, 95, -4, 208, 0, 0},
      {2304, 51, 140, 95, -4, 208, 0, 0},  // phase 16
      {2355, 0, 140, 95, -4, 208, 0, 0},
  };
  const std::vector<Snapshot> pass = PassFlips(flips(), 0);
  for (const Landmark& l : landmarks) {
    const Snapshot& s = pass[l.flip - 1];
    SCOPED_TRACE(::testing::Message() << "pass flip " << l.flip);
    EXPECT_EQ(s.Zoom, l.zoom);
    EXPECT_EQ(s.CentreX, l.centreX);
    EXPECT_EQ(s.CentreY, l.centreY);
    EXPECT_EQ(s.SpeedX, l.speedX);
    EXPECT_EQ(s.BaseShade, l.baseShade);
    EXPECT_EQ(s.ShadowMode, l.shadow);
    EXPECT_EQ(s.OutlineFaces, l.outline);
  }
  EXPECT_EQ(pass[868].FloorDistance, 62);
  EXPECT_EQ(flips()[kOpeningFlips - 1].FloorDistance, 60);
}

TEST_F(TimelineRun, SevenFlashesToWhiteAPass) {
  std::vector<int> whiteFlips;
  const std::vector<Snapshot> pass = PassFlips(flips(), 0);
  for (int i = 0; i < kPassFlips; ++i)
    if (pass[i].TextCycleEnable == 0) whiteFlips.push_back(i + 1);
  EXPECT_EQ(whiteFlips, (std::vector<int>{1, 703, 869, 1345, 1651, 1966, 2267}));
}

TEST_F(TimelineRun, PassesRepeatWithoutDrift) {
  std::vector<Snapshot> first = PassFlips(flips(), 0);
  // The floor distance is 60 until the first phase 10 sets it to 62 for good.
  for (int i = 0; i < 868; ++i) {
    ASSERT_EQ(first[i].FloorDistance, 60) << "pass flip " << i + 1;
    first[i].FloorDistance = 62;
  }
  for (std::uint64_t pass = 1; pass < kPasses; ++pass) {
    const std::vector<Snapshot> later = PassFlips(flips(), pass);
    for (int i = 0; i < kPassFlips; ++i) {
      ASSERT_EQ(later[i], first[i]) << "pass " << pass + 1 << " flip " << i + 1;
    }
  }
}

}  // namespace
}  // namespace tar::show
