#include "hostkit/key_schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "platform/machine.h"

namespace tar::host {
namespace {

std::vector<std::uint16_t> drain(platform::Bios& bios) {
  std::vector<std::uint16_t> keys;
  while (bios.keyAvailable()) keys.push_back(bios.readKey());
  return keys;
}

// Each flip's keys, in the order given, whatever order the flips came in;
// those a full keyboard buffer cannot take are counted.
TEST(KeySchedule, PressesEachFlipsKeysInOrderAndCountsTheLost) {
  platform::MachineSettings settings;
  settings.mirrorConsole = false;
  platform::Machine machine(settings);
  platform::Bios& bios = machine.bios();
  std::vector<ScheduledKey> keys = {{5, 'b'}, {0, 'a'}, {5, 'c'}, {9, 'd'}};
  for (int i = 0; i < platform::Bios::kKeyBufferSize + 2; ++i) keys.push_back({7, 'x'});
  const KeySchedule schedule(keys);

  EXPECT_EQ(schedule.press(0, bios), 0);
  EXPECT_EQ(drain(bios), (std::vector<std::uint16_t>{'a'}));
  EXPECT_EQ(schedule.press(3, bios), 0);
  EXPECT_EQ(drain(bios), std::vector<std::uint16_t>{});
  EXPECT_EQ(schedule.press(5, bios), 0);
  EXPECT_EQ(drain(bios), (std::vector<std::uint16_t>{'b', 'c'}));
  EXPECT_EQ(schedule.press(7, bios), 2);
  EXPECT_EQ(drain(bios).size(), static_cast<std::size_t>(platform::Bios::kKeyBufferSize));
  EXPECT_EQ(schedule.press(9, bios), 0);
  EXPECT_EQ(drain(bios), (std::vector<std::uint16_t>{'d'}));
}

}  // namespace
}  // namespace tar::host
