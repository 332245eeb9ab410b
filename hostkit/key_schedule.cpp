/*
 * Sorts scheduled keys by flip and by refresh, then passes those that are due through one queue,
 * held_, into the BIOS buffer. Entries are not removed when looked up, so each flip or refresh
 * should be announced once, or its keys enter again.
 */
#include "hostkit/key_schedule.h"

#include "platform/bios.h"

namespace tar::hostkit {

KeySchedule::KeySchedule(const std::vector<ScheduledKey>& keys) {
  for (const auto& k : keys) {
    if (k.refresh) {
      byRefresh_.emplace(*k.refresh, k.code);
    } else {
      byFlip_.emplace(k.flip, k.code);
    }
  }
}

int KeySchedule::press(std::uint64_t flip, platform::Bios& bios) {
  const auto [first, last] = byFlip_.equal_range(flip);
  // New keys go behind those still held, which keeps the order. Keys of one flip keep the order
  // given, since a multimap stores equal keys as inserted.
  for (auto it = first; it != last; ++it) held_.push_back(it->second);
  pressHeld(bios);
  return held();
}

int KeySchedule::pressAtRefresh(std::uint64_t refresh, platform::Bios& bios) {
  const auto [first, last] = byRefresh_.equal_range(refresh);
  if (first == last) return held();
  for (auto it = first; it != last; ++it) held_.push_back(it->second);
  pressHeld(bios);
  return held();
}

bool KeySchedule::pressHeld(platform::Bios& bios) {
  bool entered = false;
  // A key leaves the queue only after pushKey has taken it, so a full buffer loses nothing.
  while (!held_.empty() && bios.pushKey(held_.front())) {
    held_.pop_front();
    entered = true;
  }
  return entered;
}

}  // namespace tar::hostkit
