#include "web/page_options.h"

#include <gtest/gtest.h>

#include "platform/bios.h"

namespace tar::web {
namespace {

TEST(PageOptions, ReadsTheSixOptions) {
  const auto r =
      parsePageOptions("?device=3&keys=0%3A1%2C900%3Aesc&&at=r4590&freeze=1200&fas%74=50&embed=1");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.device, 3);
  const std::vector<hostkit::ScheduledKey> keys{{0, platform::key::forChar('1')},
                                                {900, platform::key::kEsc}};
  EXPECT_EQ(r.options.keys, keys);
  EXPECT_EQ(r.options.at, hostkit::Moment::refresh(4590));
  EXPECT_EQ(r.options.freezeFlip, 1200u);
  EXPECT_EQ(r.options.fastRefreshes, 50u);
  // A flip, and a time as the refresh shown then.
  EXPECT_EQ(parsePageOptions("at=1500").options.at, hostkit::Moment::flip(1500));
  EXPECT_EQ(parsePageOptions("at=1%3A05").options.at,
            hostkit::Moment::refresh(hostkit::refreshAtNs(65'000'000'000)));

  const auto none = parsePageOptions("");
  EXPECT_EQ(none.error, "");
  EXPECT_FALSE(none.options.device);
  EXPECT_FALSE(none.options.freezeFlip);
  EXPECT_FALSE(none.options.at);
  EXPECT_EQ(none.options.fastRefreshes, 0u);
  // Unescaped, as a browser's address bar may leave it; "+" is a blank.
  EXPECT_EQ(parsePageOptions("keys=5:esc,7:+").options.keys.size(), 2u);
}

TEST(PageOptions, ABadValueIsToldWithItsName) {
  const struct {
    const char* query;
    const char* starts;
  } cases[] = {
      {"device=5", "?device=5: "},
      {"device=", "?device=: "},
      {"device=-1", "?device=-1: "},
      {"device=2x", "?device=2x: "},
      {"freeze=abc", "?freeze=abc: "},
      {"fast=0", "?fast=0: "},
      {"fast=100001", "?fast=100001: "},
      {"keys=12", "?keys=12: "},
      {"keys=1:nosuchkey", "?keys=1:nosuchkey: "},
      {"keys=%zz", "?keys=%zz: "},
      {"keys=%4", "?keys=%4: "},
      // Names are decoded too, and one the page does not have is told.
      {"devcie=3", "?devcie=3: no such option"},
      {"fast", "?fast=: "},
      {"x", "?x=: no such option"},
      {"=5", "?=5: no such option"},
      {"dev%69ce=9", "?device=9: "},
      {"dev%6=1", "?dev%6=1: a broken %-escape"},
      {"embed=yes", "?embed=yes: "},
      {"at=", "?at=: "},
      {"at=r", "?at=r: "},
      {"at=1:75", "?at=1:75: "},
      {"at=-3", "?at=-3: "},
  };
  for (const auto& c : cases) {
    const auto r = parsePageOptions(c.query);
    EXPECT_EQ(r.error.rfind(c.starts, 0), 0u) << c.query << " gave \"" << r.error << "\"";
  }
}

// The error text the page shows is whole UTF-8 within its buffer: control
// bytes and stray bytes escaped, cut between characters.
TEST(PageOptions, ErrorTextsAreWholeUtf8WithinTheBuffer) {
  const std::string accents = [] {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\xC3\xA9";  // e acute
    return text;
  }();
  const struct {
    std::string text;
    std::size_t capacity;
    std::string want;
  } cases[] = {
      {"plain", 512, "plain"},
      {std::string("a\0b", 3), 512, "a\\x00b"},
      {"tab\there\x7F", 512, "tab\\x09here\\x7F"},
      {"\xFF\xC3", 512, "\\xFF\\xC3"},  // a stray byte, a cut character
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", 512, "\xE2\x82\xAC \xF0\x9F\x98\x80"},  // kept
      {"\xC0\xAF\xED\xA0\x80", 512, "\\xC0\\xAF\\xED\\xA0\\x80"},  // overlong, surrogate
      {"abcdef", 7, "abcdef"},
      {"abcdefg", 7, "abc..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 8, "\xC3\xA9\xC3\xA9..."},
      {"\x01\x02", 8, "\\x01..."},
      {"abc", 1, ""},
      {accents, 512, accents.substr(0, 254 * 2) + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    const std::string text = pageErrorText(c.text, c.capacity);
    EXPECT_EQ(text, c.want);
    EXPECT_LT(text.size(), c.capacity);
  }
  // A whole message from the options, NUL included, keeps its reason.
  const auto r = parsePageOptions("keys=%00");
  EXPECT_NE(pageErrorText(r.error, 512).find("\\x00\" lacks the ':'"), std::string::npos)
      << r.error;
}

}  // namespace
}  // namespace tar::web
