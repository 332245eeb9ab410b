// The machine's view: what it reads agrees with what the ports did, the DAC
// marks follow the refreshes, and reading it changes nothing.
#include "platform/machine_view.h"

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/interrupts.h"
#include "platform/refresh_rate.h"
#include "platform/vga.h"
#include "quiet_machine.h"

namespace tar::platform {
namespace {

using testing::quietSettings;

int marked(std::span<const std::uint8_t> marks) {
  int n = 0;
  for (std::uint8_t m : marks) n += m;
  return n;
}

TEST(MachineView, DacWritesAreMarkedForTheRefreshTheyFellIn) {
  Machine m(quietSettings());
  m.idle(refreshStartNs(2) - m.now());  // past the mode set's marks
  ASSERT_EQ(marked(m.view().dacWrittenLastRefresh), 0);
  m.out(0x3C8, 7);
  for (std::uint8_t v : {10, 20, 30, 40}) m.out(0x3C9, v);  // entry 7, then red of 8
  MachineView v = m.view();
  EXPECT_EQ(v.dacWrittenThisRefresh[7], 1);
  EXPECT_EQ(v.dacWrittenThisRefresh[8], 1);
  EXPECT_EQ(marked(v.dacWrittenThisRefresh), 2);
  EXPECT_EQ(v.dacWriteIndex, 8);
  EXPECT_EQ(v.dac[7 * 3 + 2], 30);
  m.idle(refreshStartNs(3) - m.now());
  v = m.view();
  EXPECT_EQ(marked(v.dacWrittenThisRefresh), 0);
  EXPECT_EQ(v.dacWrittenLastRefresh[7], 1);
  EXPECT_EQ(marked(v.dacWrittenLastRefresh), 2);
  m.idle(refreshStartNs(4) - m.now());
  EXPECT_EQ(marked(m.view().dacWrittenLastRefresh), 0);
  // A mode set loads every entry.
  m.bios().setVideoMode(Bios::kGraphicsMode);
  EXPECT_EQ(marked(m.view().dacWrittenThisRefresh), 256);
}

TEST(MachineView, ReadingChangesNothing) {
  Machine m(quietSettings());
  m.bios().setVideoMode(Bios::kGraphicsMode);
  m.outw(0x3D4, 0x3E0C);
  m.outw(0x3D4, 0xD00D);  // a flip not yet told
  const Nanos before = m.now();
  const MachineView v = m.view();
  EXPECT_EQ(m.now(), before);
  EXPECT_EQ(m.flipCount(), 1u);
  EXPECT_EQ(v.startAddress, 0x3ED0);
  EXPECT_EQ(v.shownOffset, 0x3ED0u * 4);
  EXPECT_FALSE(v.textMode);
  EXPECT_EQ(v.videoMode, Bios::kGraphicsMode);
  EXPECT_EQ(v.miscOutput, 0x63);
  EXPECT_EQ(v.videoWindow.data(), m.videoWindow().data());
  EXPECT_EQ(v.videoWindow.size(), Machine::kVideoWindowSize);
  EXPECT_EQ(v.dac.data(), m.vga().dac().data());
}

TEST(MachineView, TimerTicksAndTheSoundDevice) {
  Machine m(quietSettings());
  MachineView v = m.view();
  EXPECT_EQ(v.pitDivisor, 65536u);
  EXPECT_FALSE(v.soundDevice);
  // A handler of its own at vector 08h that chains to the BIOS's every
  // fourth interrupt and feeds the parallel DAC each time, at 8000 Hz.
  Interrupts& irq = m.interrupts();
  const FarPtr bios = irq.vector(0x08);
  int n = 0;
  irq.setVector(0x08, irq.install([&] {
    m.out(0x378, 0x80);
    if (++n % 4 == 0) {
      irq.call(bios);
    } else {
      irq.endOfInterrupt();
    }
  }));
  m.out(0x43, 0x36);
  m.out(0x40, 149);  // 1193181 / 149 = 8008 Hz
  m.out(0x40, 0);
  irq.enable();
  m.idle(refreshStartNs(10) - m.now());
  v = m.view();
  EXPECT_EQ(v.pitDivisor, 149u);
  EXPECT_DOUBLE_EQ(v.pitRateHz, 1193181.0 / 149);
  EXPECT_EQ(v.irq0Count, static_cast<std::uint64_t>(n));
  EXPECT_EQ(v.userTickCount, static_cast<std::uint64_t>(n / 4));
  EXPECT_EQ(v.biosTicks, static_cast<std::uint32_t>(n / 4));
  ASSERT_TRUE(v.soundDevice);
  EXPECT_EQ(*v.soundDevice, SoundDevice::ParallelDac);
  EXPECT_DOUBLE_EQ(v.mixingRateHz, v.pitRateHz);
  // 8008 Hz over a refresh of 1/70.086 s: 114 or 115 samples.
  EXPECT_NEAR(static_cast<double>(v.samplesLastRefresh[0]), 8008 / kRefreshHz, 1.0);
  EXPECT_EQ(v.samplesReceived[0], static_cast<std::uint64_t>(n));
}

TEST(MachineView, SyncPolarityOfTheMiscellaneousOutput) {
  struct Case {
    std::uint8_t misc;
    bool h, v;
    int lines;
  };
  for (const Case c :
       {Case{0x63, true, false, 400}, Case{0x73, true, false, 400}, Case{0x33, false, false, 0},
        Case{0xE3, true, true, 480}, Case{0xA3, false, true, 350}}) {
    const SyncPolarity s = syncPolarity(c.misc);
    EXPECT_EQ(s.horizontalNegative, c.h) << int{c.misc};
    EXPECT_EQ(s.verticalNegative, c.v) << int{c.misc};
    EXPECT_EQ(s.lines, c.lines) << int{c.misc};
  }
}

}  // namespace
}  // namespace tar::platform
