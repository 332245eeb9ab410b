#include <gtest/gtest.h>

#include <cmath>

#include "display_fixture.h"
#include "platform/vga.h"

namespace tar::display::testing {
namespace {

constexpr double kDotNs = 1e9 / platform::kDotClockHz;
constexpr double kLineNs = kDotNs * platform::kDotsPerLine;
constexpr double kFrameNs = kLineNs * platform::kLinesPerFrame;

class WaitTest : public DisplayTest {
 protected:
  // Time since the current refresh began.
  double Phase() { return double(machine().now() - clock_.lastRefresh); }

  // Lets time pass to line `line`, dot `dot` of the next refresh.
  void GoTo(double line, double dot = 0) {
    machine().idle(static_cast<platform::Nanos>(kFrameNs));
    const double target = line * kLineNs + dot * kDotNs;
    double wait = target - Phase();
    if (wait < 0) wait += kFrameNs;
    machine().idle(static_cast<platform::Nanos>(wait));
  }

  double portNs() { return double(machine().settings().portNs); }
};

// The wait passes only in vertical blanking (the blanking that begins with the
// last line's right border), once the display has been seen drawing: it
// returns with the read after nine blanked reads.
TEST_F(WaitTest, WaitBlankReturnsTenReadsIntoVerticalBlanking) {
  struct Case {
    const char* name;
    double line, dot;
    std::uint64_t refreshesLater;
  };
  const Case cases[] = {
      {"top of the picture", 0, 10, 0},
      {"middle of a line", 200, 300, 0},
      {"in a line's horizontal blanking", 150, 700, 0},
      {"last line, still drawing", 399, 100, 0},
      {"blanked just before the last line", 398, 700, 0},
      {"already in vertical blanking", 399, 700, 1},
      {"in the retrace", 412, 400, 1},
      {"end of the blanking", 448, 790, 1},
  };
  const double blankStart = 399 * kLineNs + 640 * kDotNs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GoTo(c.line, c.dot);
    const std::uint64_t refresh = machine().vga().refreshCount();
    display().WaitBlank();
    EXPECT_EQ(machine().vga().refreshCount() - refresh, c.refreshesLater);
    EXPECT_GE(Phase(), blankStart + 9 * portNs());
    EXPECT_LE(Phase(), blankStart + 11 * portNs());
  }
}

TEST_F(WaitTest, WaitRetraceReturnsInTheRetrace) {
  struct Case {
    const char* name;
    double line, dot;
    std::uint64_t refreshesLater;
  };
  const Case cases[] = {{"drawing", 100, 0, 0},
                        {"vertical blanking before the retrace", 405, 0, 0},
                        {"just before the retrace", 411, 790, 0},
                        {"just after the retrace", 414, 10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GoTo(c.line, c.dot);
    const std::uint64_t refresh = machine().vga().refreshCount();
    display().WaitRetrace();
    EXPECT_EQ(machine().vga().refreshCount() - refresh, c.refreshesLater);
    EXPECT_GE(Phase(), 412 * kLineNs);
    EXPECT_LE(Phase(), 412 * kLineNs + 3 * portNs());
  }
  // During a retrace: one read for each of the two bits, no waiting.
  GoTo(412, 300);
  const platform::Nanos before = machine().now();
  display().WaitRetrace();
  EXPECT_EQ(machine().now() - before, 2 * machine().settings().portNs);
}

// A fade step costs one refresh.
TEST_F(WaitTest, EveryPaletteWriteTakesOneRefresh) {
  GoTo(0);
  const std::uint64_t refresh = machine().vga().refreshCount();
  state_.CurrentPalette.fill(63);
  display().FadeToBlack();
  EXPECT_EQ(machine().vga().refreshCount() - refresh, 63u);  // the first in this refresh
}

}  // namespace
}  // namespace tar::display::testing

namespace tar::display::testing {
namespace {

// A line's horizontal blanking lasts 160 dots (6.36 us). With reads 800 ns
// apart at most eight fit in it, so the wait goes on to the vertical
// blanking; 700 ns apart, nine or more fit and the wait ends in the first
// line's blanking it sees whole.
TEST(WaitBlankCount, NineBlankedReadsEndTheWait) {
  struct Case {
    std::int64_t portNs;
    bool inVerticalBlanking;
  };
  for (const Case c : {Case{1000, true}, Case{800, true}, Case{700, false}}) {
    SCOPED_TRACE(c.portNs);
    platform::MachineSettings settings;
    settings.mirrorConsole = false;
    settings.portNs = c.portNs;
    platform::Machine machine(settings);
    DisplayState state;
    Display display(machine, state);
    display.EnterGraphicsMode();
    machine.idle(static_cast<platform::Nanos>(100 * kLineNs));  // somewhere in the picture
    const std::uint64_t refresh = machine.vga().refreshCount();
    display.WaitBlank();
    EXPECT_EQ(machine.vga().refreshCount(), refresh);
    const double line = std::fmod(double(machine.now()), kFrameNs) / kLineNs;
    if (c.inVerticalBlanking) {
      EXPECT_GE(line, 399.8);
      EXPECT_LT(line, 401.0);
    } else {
      EXPECT_LT(line, 102.0);
    }
  }
}

}  // namespace
}  // namespace tar::display::testing
