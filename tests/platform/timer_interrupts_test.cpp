// The timer's IRQ0 rate, the BIOS tick, and how interrupts are delivered:
// in time order, one at a time, never nested, held while disabled.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/bios.h"
#include "platform/interrupts.h"
#include "platform/timer.h"
#include "quiet_machine.h"

namespace tar::platform {
namespace {

using testing::quietSettings;

void program(Machine& m, std::uint32_t divisor) {
  m.out(0x43, 0x36);
  m.out(0x40, static_cast<std::uint8_t>(divisor));
  m.out(0x40, static_cast<std::uint8_t>(divisor >> 8));
}

TEST(Timer, TickRateFollowsTheDivisor) {
  struct Case {
    std::uint32_t divisor;  // 0: left at power-on (65536)
    Nanos duration;
    std::uint64_t irqs;
  };
  // 1,193,181 Hz over the divisor: 18.2065 Hz, 1000.15 Hz, 14914.8 Hz.
  const Case cases[] = {
      {0, 10'000'000'000, 182},   {0, 100'000'000'000, 1820},   {1193, 2'000'000'000, 2000},
      {80, 1'000'000'000, 14914}, {65535, 10'000'000'000, 182},
  };
  for (const Case& c : cases) {
    Machine m(quietSettings());
    if (c.divisor != 0) program(m, c.divisor);
    const Nanos start = m.now();
    m.idle(c.duration - start);
    EXPECT_EQ(m.timer().irq0Count(), c.irqs) << "divisor " << c.divisor;
    EXPECT_EQ(m.timer().channel0Divisor(), c.divisor == 0 ? 65536u : c.divisor);
    // The BIOS handler counts every one of them (at power-on it is vector 08h).
    EXPECT_EQ(m.bios().tickCount(), c.irqs);
  }
}

TEST(Timer, FirstTickOneDivisorAfterTheLoad) {
  Machine m(quietSettings());
  std::vector<Nanos> at;
  m.interrupts().setVector(8, m.interrupts().install([&] { at.push_back(m.now()); }));
  program(m, 11932);                    // 10 ms
  const Nanos loaded = m.now() - 1000;  // the third write
  m.idle(35'000'000);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[0] - loaded, 10'000'000, 2000);
  EXPECT_NEAR(at[2] - at[1], 10'000'000, 2000);
}

TEST(Timer, ChannelTwoTakesItsCountAsProgrammed) {
  struct Case {
    std::vector<std::uint8_t> writes;  // control word, then the count bytes to 0x42
    std::uint16_t count;
    std::uint8_t mode;
  };
  const Case cases[] = {
      {{0xB6, 0x34, 0x12}, 0x1234, 3},  // low then high byte, square wave
      {{0x90, 0x60}, 0x0060, 0},        // low byte only, one-shot
      {{0xA0, 0x02}, 0x0200, 0},        // high byte only
      {{0xB6, 0x34}, 0x0000, 3},        // half a count: not loaded yet
  };
  for (const Case& c : cases) {
    Machine m(quietSettings());
    m.out(0x43, c.writes[0]);
    for (std::size_t i = 1; i < c.writes.size(); ++i) m.out(0x42, c.writes[i]);
    EXPECT_EQ(m.timer().channel2Count(), c.count);
    EXPECT_EQ(m.timer().channel2Mode(), c.mode);
  }
}

TEST(Timer, ChannelZeroCountCanBeLatchedAndRead) {
  Machine m(quietSettings());
  program(m, 1000);
  m.idle(100'000);  // about 119 clocks after the load
  m.out(0x43, 0x00);
  const Nanos latchedAt = m.now() - 1000;
  const int low = m.in(0x40), high = m.in(0x40);
  const int count = high << 8 | low;
  const double elapsed =
      static_cast<double>(latchedAt - 2000) * 1.193181e-3;  // clocks since the load
  EXPECT_NEAR(count, 1000 - std::fmod(elapsed, 1000.0), 2);
}

TEST(Timer, MidnightWrapsTheTickCounter) {
  Machine m(quietSettings());
  m.pokeWord(0x40, 0x6C, 0x00AF);
  m.pokeWord(0x40, 0x6E, 0x0018);
  m.idle(60'000'000);
  EXPECT_EQ(m.bios().tickCount(), 0u);
  EXPECT_EQ(*m.at(0x40, 0x70), 1);
}

TEST(Timer, PollingTheTickCostsPollTime) {
  MachineSettings s = quietSettings();
  s.pollNs = 250;
  Machine m(s);
  // Five ticks of polling: each poll costs 250 ns and nothing else passes time.
  std::uint64_t polls = 0;
  const std::uint8_t first = m.bios().pollTickLow();
  while (m.bios().pollTickLow() != static_cast<std::uint8_t>(first + 5)) ++polls;
  // The BIOS handler's end of interrupt is one port write (1 us) per tick.
  EXPECT_EQ(m.now(), static_cast<Nanos>(polls + 2) * 250 + 5 * 1000);
  EXPECT_NEAR(static_cast<double>(polls), 5 * 65536 / 1.193181 * 4, 30);
}

TEST(Interrupts, UserTickChainsAndRunsInsideTheBiosHandler) {
  Machine m(quietSettings());
  Interrupts& ints = m.interrupts();
  std::vector<std::string> log;
  const FarPtr old1C = ints.vector(0x1C);
  ints.setVector(0x1C, ints.install([&] {
    log.push_back("1C in handler=" + std::to_string(ints.inHandler()) +
                  " ticks=" + std::to_string(m.bios().tickCount()));
    ints.call(old1C);
  }));
  m.recordPortWrites(true);
  m.idle(120'000'000);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "1C in handler=1 ticks=1");
  EXPECT_EQ(log[1], "1C in handler=1 ticks=2");
  // The BIOS handler ends each interrupt at the PIC.
  ASSERT_EQ(m.portWrites().size(), 2u);
  EXPECT_EQ(m.portWrites()[0].port, 0x20);
  EXPECT_EQ(m.portWrites()[0].value, 0x20);
}

TEST(Interrupts, NeverNestedAndInTimeOrder) {
  // Handlers that take longer than the interrupt period: the next IRQ0 waits
  // until the running one returns, further ones are lost, none runs inside
  // another.
  Machine m(quietSettings());
  Interrupts& ints = m.interrupts();
  int depth = 0, deepest = 0;
  std::vector<Nanos> starts;
  ints.setVector(8, ints.install([&] {
    deepest = std::max(deepest, ++depth);
    starts.push_back(m.now());
    ints.enable();  // even with interrupts enabled inside, nothing nests
    const int busTime = starts.size() <= 10 ? 250 : 10;  // 250 us, later 10 us
    for (int i = 0; i < busTime; ++i) m.out(0x378, 0);
    --depth;
  }));
  program(m, 119);  // about 100 us
  m.idle(5'000'000);
  EXPECT_EQ(deepest, 1);
  ASSERT_GT(starts.size(), 20u);
  for (std::size_t i = 1; i < 10; ++i) {
    EXPECT_EQ(starts[i] - starts[i - 1], 250'000) << i;  // back to back, each right after the last
  }
  EXPECT_NEAR(starts[15] - starts[14], 99'729, 1000);
  // Every period raised IRQ0 (one each 119 clocks for 5 ms); the ones that
  // came while another waited were lost.
  EXPECT_EQ(m.timer().irq0Count(), 50u);
  EXPECT_LT(starts.size(), 50u);
  EXPECT_TRUE(ints.enabled());
}

TEST(Interrupts, HeldWhileDisabledThenTakenOnce) {
  Machine m(quietSettings());
  Interrupts& ints = m.interrupts();
  std::vector<Nanos> ran;
  ints.setVector(8, ints.install([&] { ran.push_back(m.now()); }));
  program(m, 1193);  // 1 ms
  ints.disable();
  m.idle(5'500'000);
  EXPECT_TRUE(ran.empty());
  const Nanos enabledAt = m.now();
  ints.enable();
  // The PIC holds one request; the others of the time disabled are lost.
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0], enabledAt);
  m.idle(1'000'000);
  EXPECT_EQ(ran.size(), 2u);
  // Masked at the PIC: held the same way until unmasked.
  m.out(0x21, 0x01);
  m.idle(3'000'000);
  EXPECT_EQ(ran.size(), 2u);
  m.out(0x21, 0x00);
  EXPECT_EQ(ran.size(), 3u);
}

TEST(Interrupts, VectorsLiveInMemory) {
  Machine m(quietSettings());
  Interrupts& ints = m.interrupts();
  const FarPtr handler = ints.install([] {});
  ints.setVector(0x1C, handler);
  EXPECT_EQ(m.peekWord(0, 0x1C * 4), handler.offset);
  EXPECT_EQ(m.peekWord(0, 0x1C * 4 + 2), handler.segment);
  // Written straight into the table, a vector is what the machine calls.
  int calls = 0;
  const FarPtr counted = ints.install([&] { ++calls; });
  m.pokeWord(0, 0x60 * 4, counted.offset);
  m.pokeWord(0, 0x60 * 4 + 2, counted.segment);
  ints.raise(0x60);
  ints.call(FarPtr{0x1234, 0x5678});  // no handler there: an IRET
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tar::platform
