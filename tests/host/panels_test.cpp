// The machine panels drawn from a view made up here: the layout's parts
// apart and inside the canvas, the palette grid's hit test, the swatches,
// the pages through the DAC, and the words of the registers and the music.
#include "host/panels.h"

#include <gtest/gtest.h>

#include <vector>

namespace tar::host {
namespace {

// Edges are half-open, so two rectangles that only touch do not overlap: x 0 with width 10 against
// x 10 gives 10 < 10, which is false.
bool overlap(const hostkit::Rect& a, const hostkit::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(PanelLayout, PartsStandApartInsideAndTheGridFindsEachEntry) {
  for (const bool textMode : {false, true}) {
    SCOPED_TRACE(textMode ? "text" : "graphics");
    const PanelLayout l = panelLayout(textMode);
    const auto parts = l.parts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const hostkit::Rect& p = parts[i];
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= l.size.width &&
                  p.y + p.height <= l.size.height)
          << i;
      // Starting at i + 1 compares each pair once and never a part with itself, which would
      // overlap.
      for (std::size_t j = i + 1; j < parts.size(); ++j)
        EXPECT_FALSE(overlap(p, parts[j])) << i << " " << j;
    }
    if (!textMode) {
      EXPECT_EQ(l.pages[0].width, 320);
      EXPECT_EQ(l.pages[1].height, 200);
    } else {
      EXPECT_EQ(l.textScreen.width, 720);
      EXPECT_EQ(l.textScreen.height, 400);
    }
    for (int i = 0; i < 256; ++i) {
      const hostkit::Rect s = l.swatch(i);
      // The first and the last pixel of a swatch, hence the - 1, must both map back to its entry,
      // so neighbouring cells cannot be one pixel off unnoticed.
      for (const auto& [x, y] : {std::pair{s.x, s.y}, {s.x + s.width - 1, s.y + s.height - 1}}) {
        EXPECT_EQ(l.entryAt(x, y), i) << x << "," << y;
      }
    }
    // One pixel left of the grid, the first row below it and the first column to its right belong
    // to no entry.
    const hostkit::Rect& g = l.palette;
    EXPECT_FALSE(l.entryAt(g.x - 1, g.y));
    EXPECT_FALSE(l.entryAt(g.x, g.y + g.height));
    EXPECT_FALSE(l.entryAt(g.x + g.width, g.y));
  }
}

TEST(Panels, SwatchesAndPagesThroughTheDac) {
  std::vector<std::uint8_t> dac(768), written(256), window(0x20000);
  // Values stay within the DAC's 0..63, and no two entries share a colour: those with the same i %
  // 64 are at least 64 apart, so their blues differ by 16 or more. Entry 77 is (13, 50, 19).
  for (std::size_t i = 0; i < 256; ++i) {
    dac[i * 3] = static_cast<std::uint8_t>(i % 64);
    dac[i * 3 + 1] = static_cast<std::uint8_t>(63 - i % 64);
    dac[i * 3 + 2] = static_cast<std::uint8_t>(i / 4);
    written[i] = i % 5 == 0;
  }
  // 64320 is 201 rows of 320, so a pixel of the second page holds 137 more (modulo 256) than the
  // same pixel of the first. Reading the wrong page therefore gives a wrong colour.
  for (std::size_t i = 0; i < window.size(); ++i)
    window[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  platform::MachineView m;
  m.dac = dac;
  m.dacWrittenLastRefresh = written;
  m.videoWindow = window;
  // The start address counts in steps of four bytes: 16080 here for the byte offset 64320. The
  // second page is thus the one shown, while drawing goes to the first.
  m.startAddress = 64320 / 4;
  m.shownOffset = 64320;
  m.miscOutput = 0x63;
  m.videoMode = 0x13;
  ShowFacts show;
  show.drawnOffset = 0;
  show.pageOffsets = {{0, 64320}};
  const PanelLayout layout = panelLayout(false);
  Canvas canvas(layout.size.width, layout.size.height);
  PanelInputs in;
  in.machine = &m;
  in.show = &show;
  // 77 is not a multiple of 5, so the pointed swatch is not also one marked as written.
  in.pointed = 77;
  const platform::TextFont font;  // no dots: the text does not matter here
  drawPanels(canvas, layout, in, HostText(font));

  auto colour = [&](std::size_t index) {
    return Rgba{platform::dacTo8Bit(dac[index * 3]), platform::dacTo8Bit(dac[index * 3 + 1]),
                platform::dacTo8Bit(dac[index * 3 + 2]), 255};
  };
  for (int i = 0; i < 256; ++i) {
    const hostkit::Rect s = layout.swatch(i);
    EXPECT_EQ(canvas.at(s.x + 10, s.y + 10), colour(static_cast<std::size_t>(i))) << i;
    // Comparing two truths checks the mark's absence on the other swatches as well as its presence
    // on every fifth. The three sample points lie apart, so fill, mark and frame do not hide one
    // another.
    EXPECT_EQ(canvas.at(s.x + 3, s.y + 3) == kPanelWrittenMark, i % 5 == 0) << i;
    EXPECT_EQ(canvas.at(s.x, s.y + 8) == kPanelPointed, i == 77) << i;
  }
  for (std::size_t p = 0; p < 2; ++p) {
    const hostkit::Rect& r = layout.pages[p];
    const std::uint32_t offset = p == 0 ? 0 : 64320;
    // The four corners and one inner pixel show that a page is drawn one to one. On page 0, (123,
    // 45) is byte 14523, which holds 74 and so takes entry 74's colour.
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}, {123, 45}}) {
      EXPECT_EQ(canvas.at(r.x + x, r.y + y),
                colour(window[offset + static_cast<std::size_t>(y) * 320 + x]))
          << p << ": " << x << "," << y;
    }
    // The page shown (page 1) is framed.
    EXPECT_EQ(canvas.at(r.x - 2, r.y + 100) == kPanelShownFrame, p == 1) << p;
  }
}

TEST(Panels, WordsOfTheRegistersAndTheMusic) {
  // Bit 6 set means hsync -, bit 7 set means vsync -; A3h has only bit 7 of the two, hence hsync +
  // and vsync -.
  const struct {
    std::uint8_t misc;
    const char* said;
  } sync[] = {
      {0x63, "63h hsync -, vsync + (400 lines)"},
      {0xA3, "A3h hsync +, vsync - (350 lines)"},
      {0xE3, "E3h hsync -, vsync - (480 lines)"},
      {0x33, "33h hsync +, vsync + (no size)"},
  };
  for (const auto& s : sync) EXPECT_EQ(miscOutputText(s.misc), s.said);

  // Notes count from 1: 50 is 49 semitones above C-0, four octaves and one, so C#4. Volume is
  // stored one up, with 0 for none, so 65 is written as 40 in hex. The instrument 31 is 1F.
  const struct {
    ShowFacts::Cell cell;
    const char* said;
  } cells[] = {
      {{0, 0, 0, 0, 0}, "... .. .. ..."},
      {{1, 1, 0, 0, 0}, "C-0 01 .. ..."},
      {{50, 31, 65, 0xC, 0x40}, "C#4 1F 40 C40"},
      {{0x81, 0, 0, 0xF, 0x06}, "=== .. .. F06"},
  };
  for (const auto& c : cells) EXPECT_EQ(cellText(c.cell), c.said);
}

}  // namespace
}  // namespace tar::host
