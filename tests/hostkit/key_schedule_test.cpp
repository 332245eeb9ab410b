#include "hostkit/key_schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "platform/machine.h"

namespace tar::hostkit {
namespace {

std::vector<std::uint16_t> drain(platform::Bios& bios) {
  std::vector<std::uint16_t> keys;
  while (bios.keyAvailable()) keys.push_back(bios.readKey());
  return keys;
}

// Each flip's keys, in the order given, whatever order the flips came in;
// those a full keyboard buffer cannot take are held back, ahead of later
// flips' keys, until it has room: none is lost.
TEST(KeySchedule, PressesEachFlipsKeysInOrderAndHoldsBackWhatAFullBufferCannotTake) {
  platform::MachineSettings settings;
  settings.mirrorConsole = false;
  platform::Machine machine(settings);
  platform::Bios& bios = machine.bios();
  std::vector<ScheduledKey> keys = {{5, 'b'}, {0, 'a'}, {5, 'c'}, {9, 'd'}};
  for (int i = 0; i < platform::Bios::kKeyBufferSize + 2; ++i) keys.push_back({7, 'x'});
  keys.push_back({7, 'y'});
  KeySchedule schedule(keys);

  EXPECT_EQ(schedule.press(0, bios), 0);
  EXPECT_EQ(drain(bios), (std::vector<std::uint16_t>{'a'}));
  EXPECT_EQ(schedule.press(3, bios), 0);
  EXPECT_EQ(drain(bios), std::vector<std::uint16_t>{});
  EXPECT_EQ(schedule.press(5, bios), 0);
  EXPECT_EQ(drain(bios), (std::vector<std::uint16_t>{'b', 'c'}));
  EXPECT_EQ(schedule.press(7, bios), 3);
  EXPECT_EQ(drain(bios), std::vector<std::uint16_t>(platform::Bios::kKeyBufferSize, 'x'));
  // Nothing is due at flip 8: what was held back enters then.
  EXPECT_EQ(schedule.press(8, bios), 0);
  EXPECT_EQ(drain(bios), (std::vector<std::uint16_t>{'x', 'x', 'y'}));
  EXPECT_EQ(schedule.press(9, bios), 0);
  EXPECT_EQ(drain(bios), (std::vector<std::uint16_t>{'d'}));
}

// A buffer still full at the next flip keeps the held keys back again; a
// wait for a key between flips takes them as soon as there is room.
TEST(KeySchedule, HeldKeysWaitForRoomAcrossFlipsAndKeyWaits) {
  platform::MachineSettings settings;
  settings.mirrorConsole = false;
  platform::Machine machine(settings);
  platform::Bios& bios = machine.bios();
  std::vector<ScheduledKey> keys;
  for (int i = 0; i < platform::Bios::kKeyBufferSize; ++i) keys.push_back({0, 'a'});
  keys.push_back({0, 'b'});
  keys.push_back({1, 'c'});
  KeySchedule schedule(keys);

  EXPECT_EQ(schedule.press(0, bios), 1);
  EXPECT_FALSE(schedule.pressHeld(bios));
  EXPECT_EQ(schedule.press(1, bios), 2);  // 'b' and then 'c' wait
  EXPECT_EQ(bios.readKey(), 'a');
  EXPECT_TRUE(schedule.pressHeld(bios));
  EXPECT_EQ(schedule.held(), 1);
  auto rest = drain(bios);
  EXPECT_EQ(rest.size(), static_cast<std::size_t>(platform::Bios::kKeyBufferSize));
  EXPECT_EQ(rest.back(), 'b');
  EXPECT_TRUE(schedule.pressHeld(bios));
  EXPECT_EQ(drain(bios), (std::vector<std::uint16_t>{'c'}));
  EXPECT_FALSE(schedule.pressHeld(bios));
}

}  // namespace
}  // namespace tar::hostkit
