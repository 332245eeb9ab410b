/*
 * Checks what the page is handed about the machine: the sync polarity text, the JSON built from a
 * machine view and a show view, and the kept sound samples. The JSON test uses a stub text screen
 * and searches for exact fragments, so a change in escaping or spacing shows. The sound test feeds
 * numbered samples in chunks of several sizes and compares the trace with the tail of all that was
 * sent.
 */
#include "web/page_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/machine_view.h"

namespace tar::web {
namespace {

// The cases differ only in the top two bits: bit 6 set reads as hsync -, bit 7 set as vsync -. So
// 0x63 (01 on top) gives hsync - and vsync +. The int in the failure message makes the byte print
// as a number, not a character.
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
  // Row 0 mixes a quote, a backslash, a control byte and a three-byte UTF-8 character. The blank
  // after \x01 also ends that escape, which would otherwise take in any hex digit that followed.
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

// The trace keeps the newest samples, in order, however they come; after
// forgetSound it holds only what is heard since.
TEST(PageView, TraceKeepsTheNewestSamples) {
  struct Case {
    const char* name;
    std::vector<std::size_t> chunks;  // sizes of the onAudio calls, in order
  } cases[] = {{"small chunks", {300, 300, 300, 300}},
               {"one larger than the trace", {PageView::kTraceSamples + 5}},
               {"short then large", {7, PageView::kTraceSamples * 2}},
               {"fewer than the trace", {10, 20}}};
  for (const Case& c : cases) {
    PageView view;
    std::vector<std::int16_t> all;
    for (const std::size_t n : c.chunks) {
      std::vector<std::int16_t> chunk(n);
      // Numbers the samples on across chunks: all grows only after the call, so chunks of 10 and
      // 20 hold 0..9 and 10..29. A lost, repeated or reordered sample then shows.
      for (std::int16_t& v : chunk) v = static_cast<std::int16_t>(all.size() + (&v - chunk.data()));
      view.heard(chunk);
      all.insert(all.end(), chunk.begin(), chunk.end());
    }
    // The expected trace is the tail of everything sent, or all of it when less than kTraceSamples
    // was heard.
    const std::size_t kept = std::min(all.size(), PageView::kTraceSamples);
    const std::vector<std::int16_t> want(all.end() - static_cast<std::ptrdiff_t>(kept), all.end());
    EXPECT_EQ(std::vector<std::int16_t>(view.trace().begin(), view.trace().end()), want) << c.name;

    view.forgetSound();
    EXPECT_TRUE(view.trace().empty()) << c.name;
    // Negative values cannot be mistaken for the low sample numbers sent before.
    const std::array<std::int16_t, 3> after{-1, -2, -3};
    view.heard(after);
    EXPECT_EQ(std::vector<std::int16_t>(view.trace().begin(), view.trace().end()),
              std::vector<std::int16_t>(after.begin(), after.end()))
        << c.name;
  }
}

}  // namespace
}  // namespace tar::web
