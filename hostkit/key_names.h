// Keys given on the command line: names, and the schedule of `--keys`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tar::hostkit {

// The BIOS code (scan code high, character low) for a key name: esc, enter,
// space, tab, backspace, up, down, left, right, f1..f12, or one printable
// ASCII character as typed, or "#hhhh", the code itself in four hex digits.
// Names are case-insensitive; a single character is taken as it is ("N" is a
// capital N).
std::optional<std::uint16_t> keyCodeForName(std::string_view name);
// The name keyCodeForName reads back as `code`: the named key, the typed
// character, or else "#hhhh".
std::string keyNameForCode(std::uint16_t code);

// One key of `--keys` or of a run's input history: it enters the keyboard
// buffer when flip number `flip` has returned (0: at power-on), or, with
// `refresh`, at the start of that refresh instead (`flip` is then unused).
struct ScheduledKey {
  std::uint64_t flip = 0;
  std::uint16_t code = 0;
  std::optional<std::uint64_t> refresh = std::nullopt;
  friend bool operator==(const ScheduledKey&, const ScheduledKey&) = default;
};

struct KeyScheduleResult {
  std::vector<ScheduledKey> keys;  // in the order given
  std::string error;               // empty when the text was good
};

// Parses "F:KEY,rN:KEY,...": F a flip number, rN a refresh. A comma may
// itself be a key (",") when written as "F:,"; entries are separated by the
// comma that follows a key.
KeyScheduleResult parseKeySchedule(std::string_view text);
// The text parseKeySchedule reads back as `keys` (an input history as one
// string); empty for none.
std::string formatKeySchedule(const std::vector<ScheduledKey>& keys);

}  // namespace tar::hostkit
