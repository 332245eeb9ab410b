// The keys of `--keys` or `?keys=` as the run goes: each flip's keys enter
// the keyboard buffer when that flip has returned (flip 0: at power-on), each
// refresh's keys at the start of that refresh (refresh 0: at power-on too).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "hostkit/key_names.h"

namespace tar::platform {
class Bios;
}

namespace tar::host {

class KeySchedule {
 public:
  explicit KeySchedule(const std::vector<ScheduledKey>& keys);

  // Pushes the keys of flip `flip` in the order given; returns how many were
  // lost to a full keyboard buffer.
  int press(std::uint64_t flip, platform::Bios& bios) const;
  // The same for the keys of refresh `refresh`.
  int pressAtRefresh(std::uint64_t refresh, platform::Bios& bios) const;

 private:
  std::multimap<std::uint64_t, std::uint16_t> byFlip_;
  std::multimap<std::uint64_t, std::uint16_t> byRefresh_;
};

}  // namespace tar::host
