/*
 * Translates between key codes and their text, and between lists of scheduled keys and the
 * one-line form of `--keys`. The parser cuts the text into entries, has parseFlipOrRefresh read
 * the moment and keyCodeForName the key, and gives up at the first bad entry. The formatter goes
 * the other way through keyNameForCode. Both directions share the table of names, so a name added
 * there is both read and written.
 */
#include "hostkit/key_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "hostkit/moment.h"
#include "platform/bios.h"
#include "platform/lower_case.h"

namespace tar::hostkit {
namespace {

namespace key = platform::key;

// Order matters where two names share a code: keyNameForCode takes the first match, so "esc" and
// "enter" are written, while "escape" and "return" are only read.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 23> kNamedKeys{{
    {"esc", key::kEsc},
    {"escape", key::kEsc},
    {"enter", key::kEnter},
    {"return", key::kEnter},
    {"space", key::kSpace},
    {"tab", key::kTab},
    {"backspace", key::kBackspace},
    {"up", key::kUp},
    {"down", key::kDown},
    {"left", key::kLeft},
    {"right", key::kRight},
    {"f1", key::function(1)},
    {"f2", key::function(2)},
    {"f3", key::function(3)},
    {"f4", key::function(4)},
    {"f5", key::function(5)},
    {"f6", key::function(6)},
    {"f7", key::function(7)},
    {"f8", key::function(8)},
    {"f9", key::function(9)},
    {"f10", key::function(10)},
    {"f11", key::function(11)},
    {"f12", key::function(12)},
}};

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

std::optional<std::uint16_t> keyCodeForName(std::string_view name) {
  // A single character is settled before any lowering, so "N" and "n" stay different keys, and a
  // lone "#" is the character itself.
  if (name.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    return key::forChar(static_cast<char>(c));
  }
  const std::string wanted = platform::lowerCase(name);
  // Only '#' with exactly four digits counts as a code. Lowering the text first does no harm, as
  // hex digits mean the same in either case.
  if (wanted.size() == 5 && wanted[0] == '#') {
    std::uint16_t code = 0;
    const auto [end, ec] = std::from_chars(wanted.data() + 1, wanted.data() + 5, code, 16);
    // A zero word is what the BIOS reads when no key is waiting: not a key.
    if (ec == std::errc() && end == wanted.data() + 5 && code != 0) return code;
    return std::nullopt;
  }
  for (const auto& [keyName, code] : kNamedKeys) {
    if (keyName == wanted) return code;
  }
  return std::nullopt;
}

std::string keyNameForCode(std::uint16_t code) {
  if (code == key::kF11) return "f11";
  if (code == key::kF12) return "f12";
  for (const auto& [keyName, named] : kNamedKeys) {
    if (named == code) return std::string(keyName);
  }
  const char c = static_cast<char>(code & 0xFF);
  // The character is used only if typing it gives this very code. A code with the same low byte
  // but another scan code falls through to hex, so the scan code is not lost. Space is left to the
  // table.
  if (c > 0x20 && c <= 0x7E && key::forChar(c) == code) return std::string(1, c);
  std::string hex = "#";
  // Takes the digits from the highest down and keeps leading zeros, since the reader wants four:
  // 0x01AB gives "#01ab".
  for (int shift = 12; shift >= 0; shift -= 4) hex += kHexDigits[(code >> shift) & 0xF];
  return hex;
}

std::string formatKeySchedule(const std::vector<ScheduledKey>& keys) {
  std::string text;
  for (const ScheduledKey& k : keys) {
    if (!text.empty()) text += ',';
    if (k.refresh) {
      text += 'r' + std::to_string(*k.refresh);
    } else {
      text += std::to_string(k.flip);
    }
    text += ':' + keyNameForCode(k.code);
  }
  return text;
}

KeyScheduleResult parseKeySchedule(std::string_view text) {
  KeyScheduleResult result;
  // Clears the keys already read, so a failed parse never hands back part of a list.
  auto fail = [&](std::string message) {
    result.keys.clear();
    result.error = std::move(message);
    return result;
  };
  if (text.empty()) return fail("the key list is empty (expected F:KEY,...)");
  std::size_t pos = 0;
  while (true) {
    const std::size_t colon = text.find(':', pos);
    if (colon == std::string_view::npos) {
      return fail("\"" + std::string(text.substr(pos)) +
                  "\" lacks the ':' between flip number and key (expected F:KEY or rN:KEY)");
    }
    const std::string_view number = text.substr(pos, colon - pos);
    const std::optional<Moment> when = parseFlipOrRefresh(number);
    if (!when) {
      return fail("\"" + std::string(number) +
                  "\" is not a flip number (0 or more) nor a refresh (r and its number)");
    }
    const std::string_view rest = text.substr(colon + 1);
    std::size_t keyLength = 0;
    if (rest.empty()) return fail("no key after \"" + std::string(number) + ":\"");
    // A key followed by a comma or by the end is one character, even if it is itself a comma. In
    // "3:,,r5:n" the rest after the first colon is ",,r5:n": the first comma is the key and the
    // second separates the entries.
    if (rest.size() == 1 || rest[1] == ',') {
      keyLength = 1;
    } else {
      // With no further comma find gives npos, and min takes the rest of the text.
      keyLength = std::min(rest.find(','), rest.size());
    }
    const std::string_view name = rest.substr(0, keyLength);
    const auto code = keyCodeForName(name);
    if (!code) {
      return fail("unknown key \"" + std::string(name) +
                  "\" (use esc, enter, space, tab, backspace, up, down, left, right, "
                  "f1..f12, one printable character or #hhhh, not #0000)");
    }
    if (when->clock == Moment::Clock::Refresh) {
      result.keys.push_back({0, *code, when->count});
    } else {
      result.keys.push_back({when->count, *code, std::nullopt});
    }
    pos = colon + 1 + keyLength;
    if (pos == text.size()) break;
    ++pos;  // the comma after the key
    if (pos == text.size()) return fail("the key list ends with a comma");
  }
  return result;
}

}  // namespace tar::hostkit
