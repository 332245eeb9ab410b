#include "hostkit/key_schedule.h"

#include "platform/bios.h"

namespace tar::host {
namespace {

int pushAll(const std::multimap<std::uint64_t, std::uint16_t>& keys, std::uint64_t at,
            platform::Bios& bios) {
  int lost = 0;
  const auto [first, last] = keys.equal_range(at);
  for (auto it = first; it != last; ++it) {
    if (!bios.pushKey(it->second)) ++lost;
  }
  return lost;
}

}  // namespace

KeySchedule::KeySchedule(const std::vector<ScheduledKey>& keys) {
  for (const auto& k : keys) {
    if (k.refresh) {
      byRefresh_.emplace(*k.refresh, k.code);
    } else {
      byFlip_.emplace(k.flip, k.code);
    }
  }
}

int KeySchedule::press(std::uint64_t flip, platform::Bios& bios) const {
  return pushAll(byFlip_, flip, bios);
}

int KeySchedule::pressAtRefresh(std::uint64_t refresh, platform::Bios& bios) const {
  return pushAll(byRefresh_, refresh, bios);
}

}  // namespace tar::host
