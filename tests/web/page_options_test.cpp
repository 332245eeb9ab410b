#include "web/page_options.h"

#include <gtest/gtest.h>

#include "platform/bios.h"

namespace tar::web {
namespace {

TEST(PageOptions, ReadsTheFourOptionsAndLeavesOthersAlone) {
  const auto r =
      parsePageOptions("?utm=x&device=3&keys=0%3A1%2C900%3Aesc&freeze=1200&fast=50&embed=1&x");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.device, 3);
  const std::vector<host::ScheduledKey> keys{{0, platform::key::forChar('1')},
                                             {900, platform::key::kEsc}};
  EXPECT_EQ(r.options.keys, keys);
  EXPECT_EQ(r.options.freezeFlip, 1200u);
  EXPECT_EQ(r.options.fastRefreshes, 50u);

  const auto none = parsePageOptions("");
  EXPECT_EQ(none.error, "");
  EXPECT_FALSE(none.options.device);
  EXPECT_FALSE(none.options.freezeFlip);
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
      {"embed=yes", "?embed=yes: "},
  };
  for (const auto& c : cases) {
    const auto r = parsePageOptions(c.query);
    EXPECT_EQ(r.error.rfind(c.starts, 0), 0u) << c.query << " gave \"" << r.error << "\"";
  }
}

}  // namespace
}  // namespace tar::web
