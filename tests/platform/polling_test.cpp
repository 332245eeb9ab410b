// The polling loops behave exactly as plain loops of reads: same number of
// reads, same time, same interrupts between the same reads, on input status 1
// (which they jump over) and on an ordinary port.
#include <gtest/gtest.h>

#include <memory>

#include "platform/interrupts.h"
#include "platform/timer.h"
#include "quiet_machine.h"

namespace tar::platform {
namespace {

using testing::quietSettings;

constexpr std::uint16_t kStatus = 0x3DA;

// One loop, run either through the machine's polling calls or as plain reads.
struct Loop {
  enum Kind { Until, While, UntilRun } kind;
  std::uint8_t mask, want;
  std::uint32_t limit;           // maxMatches or runLength
  Nanos longestBus = 1'000'000;  // beyond this bus time the loop may never end
};

std::uint32_t runFast(Machine& m, std::uint16_t port, const Loop& l) {
  switch (l.kind) {
    case Loop::Until:
      return m.readUntil(port, l.mask, l.want);
    case Loop::While:
      return m.readWhile(port, l.mask, l.want, l.limit);
    default:
      return m.readUntilRun(port, l.mask, l.want, l.limit);
  }
}

std::uint32_t runPlain(Machine& m, std::uint16_t port, const Loop& l) {
  std::uint32_t n = 0;
  switch (l.kind) {
    case Loop::Until:
      do ++n;
      while ((m.in(port)&l.mask) != l.want);
      return n;
    case Loop::While:
      while (n < l.limit && (m.in(port)&l.mask) == l.want) ++n;
      return n;
    default: {
      std::uint32_t run = 0;
      while (run < l.limit) {
        ++n;
        run = (m.in(port)&l.mask) == l.want ? run + 1 : 0;
      }
      return n;
    }
  }
}

// A machine whose IRQ0 comes at `divisor` and whose handler writes ports
// (costing bus time) and records when it ran.
struct Rig {
  explicit Rig(std::uint16_t divisor, Nanos portNs = 1000) {
    MachineSettings s = quietSettings();
    s.portNs = portNs;
    machine = std::make_unique<Machine>(s);
    Machine& m = *machine;
    if (divisor != 0) {
      m.out(0x43, 0x36);
      m.out(0x40, static_cast<std::uint8_t>(divisor));
      m.out(0x40, static_cast<std::uint8_t>(divisor >> 8));
    }
    const FarPtr bios = m.interrupts().vector(8);
    m.interrupts().setVector(8, m.interrupts().install([this, bios] {
      Machine& mm = *machine;
      handled.push_back(mm.now());
      mm.out(0x378, static_cast<std::uint8_t>(handled.size()));
      mm.out(0x378, 0x80);
      if (handled.size() % 4 == 0) {
        mm.interrupts().call(bios);
      } else {
        mm.interrupts().endOfInterrupt();
      }
    }));
    m.recordPortWrites(true);
  }
  std::unique_ptr<Machine> machine;
  std::vector<Nanos> handled;
};

void expectSame(const Rig& a, const Rig& b, const std::string& what) {
  EXPECT_EQ(a.machine->now(), b.machine->now()) << what;
  EXPECT_EQ(a.handled, b.handled) << what;
  EXPECT_EQ(a.machine->timer().irq0Count(), b.machine->timer().irq0Count()) << what;
  ASSERT_EQ(a.machine->portWrites().size(), b.machine->portWrites().size()) << what;
  for (std::size_t i = 0; i < a.machine->portWrites().size(); ++i) {
    EXPECT_EQ(a.machine->portWrites()[i].time, b.machine->portWrites()[i].time)
        << what << " write " << i;
  }
}

// Loops that surely end at the bus times they are run with (a plain loop that
// cannot end hangs).
const Loop kLoops[] = {
    {Loop::Until, 0x08, 0x08, 0},
    {Loop::Until, 0x01, 0x01, 0},
    {Loop::Until, 0x01, 0x00, 0},
    {Loop::Until, 0x09, 0x01, 0},
    {Loop::Until, 0x08, 0x00, 0},
    {Loop::While, 0x01, 0x01, 9},
    {Loop::While, 0x01, 0x00, 50},
    {Loop::While, 0x00, 0x00, 3000},
    {Loop::While, 0x08, 0x08, 100},
    {Loop::While, 0x08, 0x00, 20000},
    {Loop::UntilRun, 0x01, 0x01, 9},
    {Loop::UntilRun, 0x01, 0x01, 5},
    {Loop::UntilRun, 0x01, 0x00, 3, 7000},
    {Loop::UntilRun, 0x08, 0x08, 8, 7000},
    {Loop::UntilRun, 0x08, 0x00, 1000, 7000},
    {Loop::UntilRun, 0x00, 0x00, 700},
};

TEST(Polling, EqualsPlainReadsOnTheStatusPort) {
  struct Case {
    std::uint16_t divisor;  // 0: the power-on 18.2 Hz
    Nanos portNs;
  };
  // 15,000 and 4,000 interrupts a second with handlers that take several
  // microseconds (at 4 us a read, longer than a line's blanking: the loop
  // goes on past where its reads were heading); slow buses on which reads
  // skip whole stretches (at 29 us a read can miss a line's drawing).
  const Case cases[] = {{0, 1000},  {80, 1000}, {298, 1000}, {0, 7000},
                        {80, 4000}, {80, 333},  {0, 29000}};
  for (const Case& c : cases) {
    Rig fast(c.divisor, c.portNs), plain(c.divisor, c.portNs);
    // Start points spread over a refresh; each does the whole table in turn.
    for (int start = 0; start < 24; ++start) {
      const Nanos gap = 611'111 + start * 3'217;
      fast.machine->idle(gap);
      plain.machine->idle(gap);
      for (const Loop& l : kLoops) {
        if (c.portNs > l.longestBus) continue;
        const std::string what = "divisor " + std::to_string(c.divisor) + " bus " +
                                 std::to_string(c.portNs) + " start " + std::to_string(start) +
                                 " loop " + std::to_string(&l - kLoops);
        const std::uint32_t a = runFast(*fast.machine, kStatus, l);
        const std::uint32_t b = runPlain(*plain.machine, kStatus, l);
        ASSERT_EQ(a, b) << what;
        expectSame(fast, plain, what);
        if (HasFailure()) return;
      }
    }
    EXPECT_GT(fast.handled.size(), 10u);
  }
}

TEST(Polling, RunCountCarriesOverSkippedDrawing) {
  // At 29 us a read can fall in the blanking of line 398 and the next one past
  // the drawing of line 399: the blanked run then starts a read earlier.
  const Loop l{Loop::UntilRun, 0x01, 0x01, 9};
  for (Nanos start = 0; start < 29'000; start += 250) {
    Rig fast(0, 29'000), plain(0, 29'000);
    const Nanos at = testing::timeOf(1, 397, 0) + start;
    fast.machine->idle(at);
    plain.machine->idle(at);
    ASSERT_EQ(runFast(*fast.machine, kStatus, l), runPlain(*plain.machine, kStatus, l)) << start;
    ASSERT_EQ(fast.machine->now(), plain.machine->now()) << start;
  }
}

TEST(Polling, EqualsPlainReadsInsideAHandler) {
  // A handler that waits for the display itself: the loops run nested.
  std::vector<Nanos> times[2];
  for (int variant = 0; variant < 2; ++variant) {
    Machine m(quietSettings());
    m.interrupts().setVector(0x1C, m.interrupts().install([&m, &times, variant] {
      const Loop l{Loop::UntilRun, 0x01, 0x01, 9};
      variant == 0 ? runFast(m, kStatus, l) : runPlain(m, kStatus, l);
      times[variant].push_back(m.now());
    }));
    for (int i = 0; i < 30; ++i) {
      const Loop l{Loop::Until, 0x08, 0x08, 0};
      variant == 0 ? runFast(m, kStatus, l) : runPlain(m, kStatus, l);
      variant == 0 ? runFast(m, kStatus, {Loop::Until, 0x08, 0x00, 0})
                   : runPlain(m, kStatus, {Loop::Until, 0x08, 0x00, 0});
    }
  }
  EXPECT_EQ(times[0], times[1]);
  EXPECT_FALSE(times[0].empty());
}

TEST(Polling, OrdinaryPortsLoopRead) {
  // The DAC read port steps through the entries: a loop on it reads one by one.
  Machine m(quietSettings());
  m.out(0x3C7, 0);
  const Nanos before = m.now();
  // Text mode colours: entry 0 black, entry 1 blue (0, 0, 42).
  EXPECT_EQ(m.readUntil(0x3C9, 0xFF, 42), 6u);
  EXPECT_EQ(m.now() - before, 6000);
  EXPECT_EQ(m.readWhile(0x3C9, 0x00, 0x00, 6), 6u);
}

}  // namespace
}  // namespace tar::platform
