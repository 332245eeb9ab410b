// The keys of `--keys` or `?keys=` as the run goes: each flip's keys enter
// the keyboard buffer when that flip has returned (flip 0: at power-on), each
// refresh's keys at the start of that refresh (refresh 0: at power-on too). A
// key that finds the buffer full (it holds 15) is held back, in order, and
// enters at the first later flip (or wait for a key) that finds room: no key
// is lost, and where each one lands follows from the run alone.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "hostkit/key_names.h"

namespace tar::platform {
class Bios;
}

namespace tar::hostkit {

class KeySchedule {
 public:
  explicit KeySchedule(const std::vector<ScheduledKey>& keys);

  // Pushes the keys held back from earlier flips, then those of flip `flip`
  // in the order given, as far as the buffer takes them; returns how many
  // are held back for later.
  int press(std::uint64_t flip, platform::Bios& bios);
  // The same for the keys of refresh `refresh`; when that refresh has none,
  // nothing is pushed (held keys wait for a flip or a wait for a key).
  int pressAtRefresh(std::uint64_t refresh, platform::Bios& bios);
  // Pushes what is held back, as far as the buffer takes it (for a wait for
  // a key between flips); false when nothing entered.
  bool pressHeld(platform::Bios& bios);
  int held() const { return static_cast<int>(held_.size()); }

 private:
  std::multimap<std::uint64_t, std::uint16_t> byFlip_;
  std::multimap<std::uint64_t, std::uint16_t> byRefresh_;
  std::deque<std::uint16_t> held_;
};

}  // namespace tar::hostkit
