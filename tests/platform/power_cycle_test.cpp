// A machine switched off and on again is a newly made one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host_hooks.h"
#include "platform/memory_folder.h"
#include "platform/text_screen.h"
#include "platform/vga.h"
#include "quiet_machine.h"

namespace tar::platform {
namespace {

using testing::quietSettings;

// The machine is first changed in the parts checked below, then cycled and compared with one
// constructed from the same settings, so few expected values are spelled out.
TEST(PowerCycle, LeavesNothingOfTheRunBefore) {
  auto before = std::make_shared<MemoryFolder>();
  before->put("old.dat", {1, 2, 3});
  MachineSettings first = quietSettings();
  first.files = before;
  first.freeMemoryBytes = 500'000;
  Machine m(first);
  HostHooks hooks;
  m.setHostHooks(&hooks);
  m.bios().setVideoMode(0x13);
  m.out(0x3C8, 5);
  for (std::uint8_t c : {63, 0, 63}) m.out(0x3C9, c);
  ASSERT_TRUE(m.dos().open("old.dat", 0));
  ASSERT_TRUE(m.dos().resizeBlock(m.dos().programSegment(), 100));
  ASSERT_TRUE(m.dos().allocate(1000));
  m.bios().pushKey('x');
  // 300 ms at 18.2 Hz is five timer ticks, so both the clock and the BIOS tick count have left
  // their power-on values.
  m.idle(300'000'000);
  // Filled last, because this also overwrites the interrupt vectors and the BIOS tick count, which
  // live in this memory.
  std::fill(m.memory().begin(), m.memory().end(), 0xAA);

  auto after = std::make_shared<MemoryFolder>();
  after->put("new.dat", {4});
  // Free memory stays at its default here, so the 500,000 bytes of the first run would show if
  // kept.
  MachineSettings second = quietSettings();
  second.files = after;
  m.powerCycle(second);
  Machine fresh(second);

  EXPECT_EQ(m.now(), fresh.now());
  EXPECT_EQ(m.hostHooks(), nullptr);
  EXPECT_EQ(m.settings().freeMemoryBytes, second.freeMemoryBytes);
  // The four-iterator form also fails when the sizes differ.
  EXPECT_TRUE(std::equal(m.memory().begin(), m.memory().end(), fresh.memory().begin(),
                         fresh.memory().end()));
  EXPECT_EQ(m.vga().dac(), fresh.vga().dac());
  EXPECT_EQ(m.bios().videoMode(), fresh.bios().videoMode());
  EXPECT_EQ(m.bios().keysWaiting(), 0);
  EXPECT_EQ(m.bios().tickCount(), fresh.bios().tickCount());
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(m.textScreen().rowText(row), fresh.textScreen().rowText(row));
  // The DOS starts over: its blocks, its handles, its folder.
  EXPECT_EQ(m.dos().programSegment(), fresh.dos().programSegment());
  // Both machines get the same shrink, so the allocations compared next start from equal block
  // layouts.
  for (Machine* each : {&m, &fresh}) {
    ASSERT_TRUE(each->dos().resizeBlock(each->dos().programSegment(), 100));
  }
  EXPECT_EQ(m.dos().allocate(1000), fresh.dos().allocate(1000));
  EXPECT_FALSE(m.dos().open("old.dat", 0));
  // old.dat was never closed: a handle surviving the cycle would shift the number given here.
  EXPECT_EQ(m.dos().open("new.dat", 0), fresh.dos().open("new.dat", 0));
}

}  // namespace
}  // namespace tar::platform
