#include "hostkit/key_schedule.h"

#include "platform/bios.h"

namespace tar::host {

KeySchedule::KeySchedule(const std::vector<ScheduledKey>& keys) {
  for (const auto& k : keys) byFlip_.emplace(k.flip, k.code);
}

int KeySchedule::press(std::uint64_t flip, platform::Bios& bios) const {
  int lost = 0;
  const auto [first, last] = byFlip_.equal_range(flip);
  for (auto it = first; it != last; ++it) {
    if (!bios.pushKey(it->second)) ++lost;
  }
  return lost;
}

}  // namespace tar::host
