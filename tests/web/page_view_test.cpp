#include "web/page_view.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/machine_view.h"

namespace tar::web {
namespace {

TEST(PageView, SyncPolaritySpelledOut) {
  struct Case {
    std::uint8_t misc;
    const char* text;
  } cases[] = {{0x63, "hsync -, vsync + (400 lines)"},
               {0xA3, "hsync +, vsync - (350 lines)"},
               {0xE3, "hsync -, vsync - (480 lines)"},
               {0x23, "hsync +, vsync + (no size named)"}};
  for (const Case& c : cases) EXPECT_EQ(syncText(c.misc), c.text) << int{c.misc};
}

// The text screen's rows and the chapter reach the page's JSON.parse whole:
// quotes, backslashes and control characters escaped.
struct Screen final : platform::TextScreen {
  const platform::TextCell& cell(int, int) const override { return blank; }
  void setCell(int, int, platform::TextCell) override {}
  int cursorRow() const override { return 0; }
  int cursorColumn() const override { return 0; }
  std::string rowText(int row) const override {
    return row == 0 ? "say \"hi\" \\ \x01 \xE2\x98\xBA" : "";
  }
  platform::TextCell blank;
};

TEST(PageView, TextAndChapterEscaped) {
  Screen screen;
  const std::array<std::uint8_t, 768> dac{};
  const std::array<std::uint8_t, 256> marks{};
  platform::MachineView m;
  m.dac = dac;
  m.dacWrittenLastRefresh = marks;
  m.textMode = true;
  m.text = &screen;
  show::ShowView s;
  s.chapter = "the \"end\"";
  const std::string json = pageViewJson(m, s, show::ShowProbe{});
  EXPECT_NE(json.find(R"("chapter":"the \"end\"")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("text":["say \"hi\" \\ \u0001 ☺","",)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("module":null)"), std::string::npos) << json;
  EXPECT_EQ(json.back(), '}');
}

}  // namespace
}  // namespace tar::web
