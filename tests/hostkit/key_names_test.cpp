/*
 * Pins down the text form of key input: a name becomes a 16-bit key code, and a schedule string
 * becomes a list of codes, each tied to a flip or a refresh. Parsing returns the keys together
 * with an error text; success leaves the error empty, failure leaves the keys empty. Formatting is
 * the inverse, so a history can be given back as input.
 */
#include "hostkit/key_names.h"

#include <gtest/gtest.h>

#include "platform/bios.h"

namespace tar::hostkit {
namespace {

namespace key = platform::key;

TEST(KeyNames, NamesGiveTheCodesAPcKeyboardGives) {
  const struct {
    const char* name;
    // Scan code in the high byte, character in the low one: F2 is 0x3C00, scan code 0x3C with no
    // character.
    std::uint16_t code;
  } cases[] = {
      {"esc", key::kEsc},       {"ESC", key::kEsc},       {"enter", key::kEnter},
      {"space", key::kSpace},   {"up", key::kUp},         {"Down", key::kDown},
      {"left", key::kLeft},     {"right", key::kRight},   {"f1", key::kF1},
      {"f2", 0x3C00},           {"f10", 0x4400},          {"f11", key::kF11},
      {"F12", key::kF12},       {"n", key::forChar('n')}, {"N", key::forChar('N')},
      {"1", key::forChar('1')}, {",", key::forChar(',')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(keyCodeForName(c.name).has_value());
    EXPECT_EQ(*keyCodeForName(c.name), c.code);
  }
  // Printable characters keep their character code; extended keys have none.
  EXPECT_EQ(*keyCodeForName("m") & 0xFF, 'm');
  EXPECT_EQ(*keyCodeForName("f5") & 0xFF, 0);
  // f0 and f13 lie just outside the function keys, and a lone control character is no key name.
  for (const char* bad : {"", "escape2", "f13", "f0", "\x01", "\x7F", "ctrl"}) {
    EXPECT_FALSE(keyCodeForName(bad).has_value()) << bad;
  }
}

TEST(KeyNames, SchedulesParseInOrder) {
  const struct {
    const char* text;
    // The fields are flip, code, refresh; after an r the number goes into the refresh and the flip
    // stays 0. A key may itself be a separator: in "5:,,6:n" the first comma is the key and the
    // second ends the entry.
    std::vector<ScheduledKey> keys;
  } cases[] = {
      {"0:esc", {{0, key::kEsc}}},
      {"0:1,200:esc", {{0, key::forChar('1')}, {200, key::kEsc}}},
      {"5:,,6:n", {{5, key::forChar(',')}, {6, key::forChar('n')}}},
      {"7::,8:m", {{7, key::forChar(':')}, {8, key::forChar('m')}}},
      {"3:n,3:n", {{3, key::forChar('n')}, {3, key::forChar('n')}}},
      {"18446744073709551615:up", {{18446744073709551615ull, key::kUp}}},
      {"r7020:esc,3:n", {{0, key::kEsc, 7020}, {3, key::forChar('n')}}},
      {"R5:#4b00", {{0, key::kLeft, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = parseKeySchedule(c.text);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.keys, c.keys);
  }
}

TEST(KeyNames, AHistoryWrittenAsOneStringReadsBack) {
  // Flip and refresh entries are mixed, and their order in the list must survive, not be sorted by
  // number.
  const std::vector<ScheduledKey> history{
      {0, key::forChar('1')}, {0, key::kEsc, 7020},    {12, key::forChar(',')},
      {0, key::kSpace, 9},    {40, key::forChar(':')}, {0, key::kF12, 11},
      {41, key::kLeft},       {0, 0x2C00, 12},  // a code without a name
  };
  const std::string text = formatKeySchedule(history);
  EXPECT_EQ(text, "0:1,r7020:esc,12:,,r9:space,40::,r11:f12,41:left,r12:#2c00");
  const auto back = parseKeySchedule(text);
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.keys, history);
  // The empty history does not read back: it is written as "", which the parser refuses.
  EXPECT_EQ(formatKeySchedule({}), "");
}

TEST(KeyNames, BadSchedulesSayWhatIsWrong) {
  // One bad entry discards the good ones too: "3:esc," yields no keys. 99999999999999999999 is
  // refused because it exceeds 2^64 - 1.
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "empty"},
      {"esc", "lacks the ':'"},
      {"x:esc", "not a flip number"},
      {"-1:esc", "not a flip number"},
      {":esc", "not a flip number"},
      {"3:", "no key"},
      {"3:esc,", "ends with a comma"},
      {"3:escape,4:foo", "unknown key \"foo\""},
      {"3:esc 4:n", "unknown key"},
      {"99999999999999999999:esc", "not a flip number"},
      {"r:esc", "nor a refresh"},
      {"3:#12", "unknown key"},
      {"3:#12345", "unknown key"},
      {"31:#0000,4:m", "unknown key \"#0000\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = parseKeySchedule(c.text);
    EXPECT_TRUE(result.keys.empty());
    EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
  }
}

}  // namespace
}  // namespace tar::hostkit
