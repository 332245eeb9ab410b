// Input status 1 follows the display timing: the blanking and retrace bits,
// the nine-read wait that only vertical blanking satisfies, the refresh rate.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vga.h"
#include "quiet_machine.h"

namespace tar::platform {
namespace {

using testing::lineAt;
using testing::quietSettings;
using testing::timeOf;

constexpr std::uint16_t kStatus = 0x3DA;

TEST(StatusRegister, BitsFollowTheLineAndDot) {
  struct Case {
    int line, dot;
    std::uint8_t status;
  };
  const Case cases[] = {
      {0, 0, 0x00},     {0, 639, 0x00},   {0, 640, 0x01},   {0, 799, 0x01},   {199, 320, 0x00},
      {399, 639, 0x00}, {399, 640, 0x01}, {400, 0, 0x01},   {411, 799, 0x01}, {412, 0, 0x09},
      {413, 799, 0x09}, {414, 0, 0x01},   {448, 799, 0x01},
  };
  for (const Case& c : cases) {
    Machine machine(quietSettings());
    machine.idle(timeOf(3, c.line, c.dot));
    EXPECT_EQ(machine.vga().status(), c.status) << "line " << c.line << " dot " << c.dot;
    EXPECT_EQ(machine.in(kStatus), c.status) << "line " << c.line << " dot " << c.dot;
  }
}

// The wait of the page flip, as plain reads: once the display is seen drawing,
// nine consecutive blanked reads, then one more read.
Nanos waitBlankPlain(Machine& machine) {
  while (machine.in(kStatus)&1) {
  }
  for (int blanked = 0; blanked < 9;) blanked = (machine.in(kStatus)&1) ? blanked + 1 : 0;
  const Nanos ninth = machine.now() - machine.settings().portNs;
  machine.in(kStatus);
  return ninth;
}

TEST(StatusRegister, NineBlankedReadsOnlyInVerticalBlanking) {
  // From start points spread over a whole refresh, the ninth blanked read
  // always falls in vertical blanking, on line 400 (the nine reads start at
  // the blanking of line 399 at the earliest).
  for (Nanos start = 0; start < 14'300'000; start += 37'123) {
    Machine machine(quietSettings());
    machine.idle(start);
    const Nanos ninth = waitBlankPlain(machine);
    EXPECT_EQ(lineAt(ninth), 400) << "from " << start;
  }
}

TEST(StatusRegister, HorizontalBlankingHoldsAtMostSevenReads) {
  Machine machine(quietSettings());
  int longest = 0, run = 0;
  for (int i = 0; i < 20000; ++i) {
    const Nanos t = machine.now();
    const bool blanked = machine.in(kStatus)&1;
    if (lineAt(t) >= 399) {
      run = 0;
      continue;
    }
    run = blanked ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_GE(longest, 6);
  EXPECT_LE(longest, 7);
}

TEST(StatusRegister, RetraceLastsTwoLinesOncePerRefresh) {
  Machine machine(quietSettings());
  machine.idle(timeOf(2, 0, 0));
  std::vector<Nanos> starts;
  Nanos firstEnd = 0;
  bool inRetrace = false;
  while (machine.now() < timeOf(5, 0, 0)) {
    const Nanos t = machine.now();
    const bool retrace = machine.in(kStatus)&8;
    if (retrace && !inRetrace) starts.push_back(t);
    if (!retrace && inRetrace && firstEnd == 0) firstEnd = t;
    inRetrace = retrace;
  }
  ASSERT_EQ(starts.size(), 3u);
  const Nanos line = 31778;  // 800 dots at 25.175 MHz, rounded
  EXPECT_NEAR(starts[0], timeOf(2, 412, 0), 1000);
  EXPECT_NEAR(firstEnd - starts[0], 2 * line, 1000);
  EXPECT_NEAR(starts[1] - starts[0], 449 * line, 1000);
}

TEST(StatusRegister, SeventyPointZeroEightSixRefreshesASecond) {
  EXPECT_NEAR(kRefreshHz, 70.086, 0.0005);
  struct Case {
    Nanos duration;
    std::uint64_t refreshes;
  };
  // 70.0863 a second: 70 in 1 s, 700 in 10 s, 7008 in 100 s.
  const Case cases[] = {{1'000'000'000, 70}, {10'000'000'000, 700}, {100'000'000'000, 7008}};
  for (const Case& c : cases) {
    Machine machine(quietSettings());
    struct Count final : HostHooks {
      std::uint64_t n = 0;
      void onRefresh(Machine&) override { ++n; }
    } hooks;
    machine.setHostHooks(&hooks);
    machine.idle(c.duration);
    EXPECT_EQ(machine.vga().refreshCount(), c.refreshes);
    EXPECT_EQ(hooks.n, c.refreshes);
  }
}

TEST(StatusRegister, RefreshesStartWhenTheSharedRateSaysTheyDo) {
  // Every count of refreshes outside the machine (window, session, recorder)
  // uses refreshStartNs and firstTickOfRefresh: the machine must agree.
  Machine machine(quietSettings());
  struct Starts final : HostHooks {
    std::vector<Nanos> at;
    void onRefresh(Machine& m) override { at.push_back(m.now()); }
  } hooks;
  machine.setHostHooks(&hooks);
  machine.idle(1100 * kRefreshNs);  // past refresh 1007, whose start is a whole nanosecond
  ASSERT_GE(hooks.at.size(), 1007u);
  for (std::size_t i = 0; i < hooks.at.size(); ++i) {
    ASSERT_EQ(hooks.at[i], refreshStartNs(i + 1)) << "refresh " << i + 1;
  }
  EXPECT_EQ(refreshStartNs(1007), 1007 * kDotsPerFrame * 40000 / 1007);
  EXPECT_EQ(refreshRateFraction(), "25175000/359200");
  struct Tick {
    std::uint64_t refresh;
    std::int64_t rateHz, first;
  } ticks[] = {
      {0, 48000, 0}, {1, 48000, 685}, {1007, 48000, 689'664}, {1, 1'000'000'000, 14'268'124}};
  for (const Tick& t : ticks) EXPECT_EQ(firstTickOfRefresh(t.refresh, t.rateHz), t.first);
}

TEST(StatusRegister, RefreshHookRunsAtLineZero) {
  struct AtRefresh final : HostHooks {
    std::vector<Nanos> times;
    void onRefresh(Machine& m) override { times.push_back(m.now()); }
  } hooks;
  Machine machine(quietSettings());
  machine.setHostHooks(&hooks);
  machine.idle(50'000'000);
  ASSERT_EQ(hooks.times.size(), 3u);
  for (std::size_t i = 0; i < hooks.times.size(); ++i) {
    EXPECT_EQ(hooks.times[i], timeOf(static_cast<std::int64_t>(i) + 1, 0, 0));
  }
}

}  // namespace
}  // namespace tar::platform
