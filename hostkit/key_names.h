// Keys given on the command line: names, and the schedule of `--keys`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tar::host {

// The BIOS code (scan code high, character low) for a key name: esc, enter,
// space, tab, backspace, up, down, left, right, f1..f12, or one printable
// ASCII character as typed. Names are case-insensitive; a single character
// is taken as it is ("N" is a capital N).
std::optional<std::uint16_t> keyCodeForName(std::string_view name);

// One key of `--keys`: it enters the keyboard buffer when flip number `flip`
// has returned (0: at power-on).
struct ScheduledKey {
  std::uint64_t flip = 0;
  std::uint16_t code = 0;
  friend bool operator==(const ScheduledKey&, const ScheduledKey&) = default;
};

struct KeyScheduleResult {
  std::vector<ScheduledKey> keys;  // in the order given
  std::string error;               // empty when the text was good
};

// Parses "F:KEY,F:KEY,...". A comma may itself be a key (",") when written
// as "F:,"; entries are separated by the comma that follows a key.
KeyScheduleResult parseKeySchedule(std::string_view text);

}  // namespace tar::host
