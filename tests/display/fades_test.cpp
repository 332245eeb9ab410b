/*
 * Runs the display's palette fades on an emulated machine and checks both the palettes sent to the
 * DAC and the state left behind. A test fills the palettes in state_, calls a fade, and can read
 * its steps back through PaletteWrites(), where one step is a full write of 256 entries. Recorded
 * writes pile up until cleared, so a test that looks at several fades clears them in between.
 * FlashToWhite saves the colours that FlashBack returns to, so a test that calls FlashBack alone
 * must fill SavedPalette itself.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "display_fixture.h"

namespace tar::display::testing {
namespace {

using FadeTest = DisplayTest;

// Palette with components 0..top, each value present.
Palette Ramp(int top) {
  // Entry 255's red is component 765, which gets 765 % 64 = 61 when top is 63. The FadeInStep
  // tests depend on that component and therefore set it by hand.
  Palette p{};
  for (std::size_t k = 0; k < p.size(); ++k) p[k] = static_cast<std::uint8_t>(k % (top + 1));
  return p;
}

TEST_F(FadeTest, FadeToBlackStopsAfterTheStepThatChangesNothing) {
  struct Case {
    int top;
    std::size_t writes;
  };
  // A fade takes top + 1 writes: from 10, ten steps reach black and an eleventh, which changes
  // nothing, ends it. A palette that is already black still gets one write.
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{10, 11}, Case{63, 64}}) {
    SCOPED_TRACE(c.top);
    machine().clearPortWrites();
    const Palette start = Ramp(c.top);
    state_.CurrentPalette = start;
    display().FadeToBlack();
    const std::vector<Palette> steps = PaletteWrites();
    ASSERT_EQ(steps.size(), c.writes);
    for (std::size_t s = 0; s < steps.size(); ++s) {
      for (std::size_t k = 0; k < start.size(); ++k) {
        // Step s counts from 0 and has already lowered the colours s + 1 times, stopping at 0.
        ASSERT_EQ(steps[s][k], std::max<int>(start[k] - int(s) - 1, 0))
            << "step " << s << " component " << k;
      }
    }
    EXPECT_EQ(state_.CurrentPalette, Palette{});
  }
}

// Never more than 64 steps, even when the palette holds values above 63.
TEST_F(FadeTest, FadeToBlackGivesUpAfter64Steps) {
  state_.CurrentPalette.fill(0);
  state_.CurrentPalette[5] = 100;
  display().FadeToBlack();
  EXPECT_EQ(PaletteWrites().size(), 64u);
  // 100 less 64 steps of one leaves 36, so the fade ends without reaching black.
  EXPECT_EQ(state_.CurrentPalette[5], 36);
}

TEST_F(FadeTest, FlashToWhiteAndBackEndsOnTheStartingColours) {
  const Palette start = Ramp(63);
  state_.CurrentPalette = start;
  state_.TextCycleEnable = 1;
  display().FlashToWhite();
  EXPECT_EQ(state_.TextCycleEnable, 0);
  EXPECT_EQ(state_.SavedPalette, start);
  std::vector<Palette> up = PaletteWrites();
  // Sixteen steps of 4 suffice even for a component at 0: fifteen reach 60, and the last is held
  // at 63 instead of 64.
  ASSERT_EQ(up.size(), 16u);
  for (std::size_t s = 0; s < 16; ++s) {
    for (std::size_t k = 0; k < 768; ++k)
      ASSERT_EQ(up[s][k], std::min(start[k] + 4 * int(s + 1), 63));
  }
  EXPECT_TRUE(std::all_of(state_.CurrentPalette.begin(), state_.CurrentPalette.end(),
                          [](std::uint8_t c) { return c == 63; }));

  machine().clearPortWrites();
  display().FlashBack();
  EXPECT_EQ(state_.TextCycleEnable, 1);
  std::vector<Palette> down = PaletteWrites();
  // Each component stops at its own starting value: one that began at 50 goes 59, 55, 51, 50 and
  // then stays.
  ASSERT_EQ(down.size(), 16u);
  for (std::size_t s = 0; s < 16; ++s) {
    for (std::size_t k = 0; k < 768; ++k)
      ASSERT_EQ(down[s][k], std::max(63 - 4 * int(s + 1), int(start[k])));
  }
  EXPECT_EQ(state_.CurrentPalette, start);
}

// One step down never goes below the saved value; the comparison is signed,
// so a component below 4 takes its saved value instead of wrapping.
TEST_F(FadeTest, FlashBackStepRule) {
  struct Case {
    std::uint8_t current, saved, afterOneStep;
  };
  // For {10, 9, 9} a full step would give 6, below the saved 9, so 9 is taken. For {2, 0, 0}, 2 -
  // 4 as an unsigned byte would be 254 and look brighter than the saved value.
  const Case cases[] = {{2, 0, 0},  {3, 1, 1},  {0, 0, 0},  {4, 0, 0},
                        {10, 9, 9}, {10, 3, 6}, {63, 0, 59}};
  state_.CurrentPalette.fill(0);
  state_.SavedPalette.fill(0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    state_.CurrentPalette[i] = cases[i].current;
    state_.SavedPalette[i] = cases[i].saved;
  }
  state_.TextCycleEnable = 0;
  display().FlashBack();
  const std::vector<Palette> steps = PaletteWrites();
  ASSERT_EQ(steps.size(), 16u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(steps[0][i], cases[i].afterOneStep) << "case " << i;
    EXPECT_EQ(state_.CurrentPalette[i], cases[i].saved) << "case " << i;
  }
}

// From black, a component with target v rises in each of the last v steps.
TEST_F(FadeTest, FadeInBrightestFirstAllArriveTogether) {
  struct Component {
    std::uint8_t current, target;
    std::uint8_t at[5];  // after steps 1, 2, 33, 63, 64
  };
  // A component above its target, as in {50, 20}, is left alone, because this fade only raises
  // values. The last row starts above black, so it arrives early and must then hold at 20.
  const Component cases[] = {
      {0, 63, {0, 1, 32, 62, 63}},    {0, 32, {0, 0, 1, 31, 32}},
      {0, 1, {0, 0, 0, 0, 1}},        {0, 0, {0, 0, 0, 0, 0}},
      {50, 20, {50, 50, 50, 50, 50}}, {20, 20, {20, 20, 20, 20, 20}},
      {10, 20, {10, 10, 10, 20, 20}},
  };
  state_.CurrentPalette.fill(0);
  state_.TargetPalette.fill(0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    state_.CurrentPalette[i] = cases[i].current;
    state_.TargetPalette[i] = cases[i].target;
  }
  display().FadeIn();
  const std::vector<Palette> steps = PaletteWrites();
  ASSERT_EQ(steps.size(), 64u);
  const int stepNumbers[5] = {1, 2, 33, 63, 64};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (int j = 0; j < 5; ++j) {
      EXPECT_EQ(steps[stepNumbers[j] - 1][i], cases[i].at[j])
          << "component " << i << " step " << stepNumbers[j];
    }
  }
}

// Entry 255's red is the progress counter: with a white target it rises once
// a call, and the fade of every component follows.
TEST_F(FadeTest, FadeInStepFollowsEntry255) {
  Palette target = Ramp(63);
  target[255 * 3] = 63;
  state_.TargetPalette = target;
  state_.CurrentPalette.fill(0);
  for (int call = 1; call <= 96; ++call) {
    display().FadeInStep();
    if (call == 1 || call == 32 || call == 62 || call == 63 || call == 96) {
      for (std::size_t k = 0; k < 768; ++k) {
        // A target of 63 shows 1 after the first call, while a target of 1 waits until call 63.
        // Later calls leave the colours at their targets.
        ASSERT_EQ(state_.CurrentPalette[k], std::clamp(target[k] + call - 63, 0, int(target[k])))
            << "call " << call << " component " << k;
      }
    }
  }
  // The palette is written on every call, even after the fade is complete.
  EXPECT_EQ(PaletteWrites().size(), 96u);
}

TEST_F(FadeTest, FadeInStepStallsWhenEntry255IsNotWhite) {
  Palette target = Ramp(63);
  target[255 * 3] = 62;
  state_.TargetPalette = target;
  state_.CurrentPalette.fill(0);
  for (int call = 0; call < 100; ++call) display().FadeInStep();
  for (std::size_t k = 0; k < 768; ++k) {
    // Entry 255's red stays at 0 because its target is 62, so progress never advances. Only
    // components with target 63 rise; the rest remain black even after 100 calls.
    ASSERT_EQ(state_.CurrentPalette[k], target[k] == 63 ? 63 : 0) << k;
  }
}

TEST_F(FadeTest, FadeTargetStepLowersTheTargetAndShowsIt) {
  state_.TargetPalette = Ramp(63);
  // A value unlike the ramp, so the comparison after the first call shows that the whole current
  // palette was replaced.
  state_.CurrentPalette.fill(7);
  for (int call = 1; call <= 63; ++call) {
    display().FadeTargetStep();
    EXPECT_EQ(state_.CurrentPalette, state_.TargetPalette);
    // Component 63 holds the ramp's top value, 63, so it is among the last to reach 0, at call 63.
    EXPECT_EQ(state_.TargetPalette[63], 63 - call);
  }
  EXPECT_EQ(state_.TargetPalette, Palette{});
  EXPECT_EQ(PaletteWrites().size(), 63u);
}

}  // namespace
}  // namespace tar::display::testing
