/*
 * Checks how a scroller draws '/'-separated lines into both video pages, turns a palette band as
 * ticks arrive, and hooks the tick interrupt. The fixture paints the whole window with a marker
 * byte, and ExpectLine then builds the complete expected window, so a stray write shows up as well
 * as a missing one. Position, tick count and saved vector live in a TextScrollerState outside the
 * scroller, which lets the tests read and reset them. Ticks come by direct calls, by raised
 * interrupts or from the machine's running timer.
 */
#include "effects/text_scroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "platform/bios.h"
#include "platform/interrupts.h"
#include "platform/machine.h"

namespace tar::effects {
namespace {

using display::kPageBytes;
using display::kPageOffset;
using display::kPageWidth;

// 238 lies above the glyph colours, which reach 40 for glyph 39, so drawn, cleared and untouched
// pixels all differ.
constexpr std::uint8_t kUntouched = 0xEE;

platform::MachineSettings QuietMachine() {
  platform::MachineSettings settings;
  settings.mirrorConsole = false;
  return settings;
}

// Glyph g: pixel (line, column) is g + 1, except every third pixel is
// colour 0 (which is copied too).
resources::Font PatternFont() {
  // A glyph is 11 lines of 9 pixels. As 9 is a multiple of 3, columns 0, 3 and 6 are colour 0 on
  // every line: 'A' reads 0 1 1 0 1 1 0 1 1.
  resources::Font font;
  for (int g = 0; g < resources::Font::kGlyphs; ++g) {
    for (int p = 0; p < resources::Font::kGlyphBytes; ++p) {
      font.bytes[g * resources::Font::kGlyphBytes + p] =
          p % 3 == 0 ? 0 : static_cast<std::uint8_t>(g + 1);
    }
  }
  return font;
}

// The member order matters: the display is built on the machine and displayState, and the
// scroller, declared last, is destroyed first, while everything it refers to still exists.
class TextScrollerTest : public ::testing::Test {
 protected:
  TextScrollerTest()
      : machine(QuietMachine()), display(machine, displayState), font(PatternFont()) {
    // The mode is set before the fill, so that a mode set which clears video memory cannot wipe
    // the marker bytes.
    display.EnterGraphicsMode();
    auto window = machine.videoWindow();
    std::fill(window.begin(), window.end(), kUntouched);
  }

  // The scroller sees `bytes` through a span, so the text is stored in the fixture first. A second
  // call replaces the scroller and ends references to the old one, but leaves scrollerState as it
  // is.
  TextScroller& Scroller(const std::string& text) {
    bytes.assign(text.begin(), text.end());
    scroller.emplace(display, font, std::span<const std::uint8_t>(bytes), scrollerState);
    return *scroller;
  }

  std::uint8_t Pixel(int page, int x, int y) {
    return machine.videoWindow()[kPageOffset[page] + y * kPageWidth + x];
  }

  // The text rows of both pages hold `line` drawn from column x0 (codes with
  // no glyph or not fitting drawn as nothing), and nothing else changed.
  void ExpectLine(const std::string& line, int x0) {
    auto window = machine.videoWindow();
    std::vector<std::uint8_t> want(window.size(), kUntouched);
    for (std::uint32_t offset : kPageOffset) {
      std::fill_n(want.begin() + offset + kTextTop * kPageWidth, kTextRows * kPageWidth, 0);
      for (std::size_t i = 0; i < line.size(); ++i) {
        // Glyphs are 9 wide and start 10 apart, leaving one blank column between them.
        const int x = x0 + 10 * static_cast<int>(i);
        // Going through an unsigned byte keeps '\xFF' at 255 where char is signed.
        const int code = static_cast<std::uint8_t>(line[i]);
        // A glyph at column 310 ends at 318 and is drawn; one at 320 would end at 328 and is
        // skipped.
        if (code < 0x41 || code > 0x68 || x + 9 > kPageWidth) continue;
        for (int l = 0; l < 11; ++l)
          for (int p = 0; p < 9; ++p)
            want[offset + (kTextTop + l) * kPageWidth + x + p] =
                font.bytes[(code - 0x41) * 99 + l * 9 + p];
      }
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(window[i], want[i]) << "window offset " << i << " (line \"" << line << "\")";
    }
  }

  // Entries 208 to 239 at three bytes each, which is palette bytes 624 to 719.
  std::array<std::uint8_t, 96> Band() const {
    std::array<std::uint8_t, 96> band{};
    std::copy_n(displayState.CurrentPalette.begin() + 208 * 3, 96, band.begin());
    return band;
  }

  platform::Machine machine;
  display::DisplayState displayState;
  display::Display display;
  resources::Font font;
  std::vector<std::uint8_t> bytes;
  TextScrollerState scrollerState;
  std::optional<TextScroller> scroller;
};

// For a line of n characters these columns fit 9 * ((33 - n) / 2), rounded down: n = 1 gives 9 *
// 16 = 144, n = 2 and n = 3 both give 135, and n = 24 gives 36.
TEST_F(TextScrollerTest, LinesAreCentredOnTheirWidth) {
  struct Case {
    std::string line;
    int x0;
  } cases[] = {
      {"A", 144},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", 36},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`", 0},  // 32 characters, last ends at 318
      {"HI", 135},
      {"A C", 135},
      {"\x5B\x60\x68", 135},  // symbols after the letters, glyphs 26, 31, 39
  };
  for (const Case& c : cases) {
    auto window = machine.videoWindow();
    std::fill(window.begin(), window.end(), kUntouched);
    scrollerState = {};
    Scroller(c.line + "/$").DrawTextLine();
    ExpectLine(c.line, c.x0);
    EXPECT_EQ(scrollerState.TextPosition, 0);
  }
  // The last line's text ends at column 163, so this pixel shows that the rows are cleared beyond
  // the text too.
  EXPECT_NE(Pixel(0, 317, kTextTop + 1), kUntouched);
}

TEST_F(TextScrollerTest, ALineOfOneBlankClearsTheTextRows) {
  Scroller(" /$").DrawTextLine();
  ExpectLine(" ", 144);
}

TEST_F(TextScrollerTest, LinesFollowEachOtherAndWrapToTheFirst) {
  TextScroller& s = Scroller("AB/ /CDE/$");
  // `next` is the offset of the following line in the text: "AB/" takes 0 to 2, so 3 comes next,
  // and " /" leads to 5. After "CDE/" the '$' at offset 9 sends it back to 0.
  const struct {
    std::string line;
    int x0;
    std::uint16_t next;
  } steps[] = {{"AB", 135, 3}, {" ", 144, 5}, {"CDE", 135, 0}, {"AB", 135, 3}};
  for (const auto& step : steps) {
    s.DrawTextLine();
    ExpectLine(step.line, step.x0);
    EXPECT_EQ(scrollerState.TextPosition, step.next);
  }
}

TEST_F(TextScrollerTest, TextOutsideTheFormatStaysInsideTheTextRows) {
  const std::string tooLong(40, 'Z');
  const std::string thirtyThree(33, 'B');
  // In the second case 33 - 40 is -7, which as a byte is 249; halved to 124 and times 9 it gives
  // column 1116. In the third, the final 'a' (0x61) does fall in the glyph range and is drawn at
  // 117 + 50 = 167.
  struct Case {
    std::string text, line;
    int x0;
  } cases[] = {
      {thirtyThree + "/$", thirtyThree, 0},                 // the 33rd glyph would cross 319
      {tooLong + "/$", tooLong, 1116},                      // starts far off: nothing drawn
      {"\x69\x7F\xFF\x01@a/$", "\x69\x7F\xFF\x01@a", 117},  // codes with no glyph
      {"AB", "AB", 135},                                    // no '/' nor '$' at all
  };
  for (const Case& c : cases) {
    auto window = machine.videoWindow();
    std::fill(window.begin(), window.end(), kUntouched);
    scrollerState = {};
    Scroller(c.text).DrawTextLine();
    ExpectLine(c.line, c.x0);
    // The position is 0 even for the text without a '$', so reaching the end of the bytes wraps as
    // well.
    EXPECT_EQ(scrollerState.TextPosition, 0) << c.line;
  }
}

TEST_F(TextScrollerTest, OneCycleOfTicksDrawsOnceAndTurnsTheBandBack) {
  // Entry e starts with (3 * e) % 64, which differs for all 32 band entries, so even a single turn
  // is visible in Band().
  for (int i = 0; i < 768; ++i) displayState.CurrentPalette[i] = static_cast<std::uint8_t>(i % 64);
  const auto start = Band();
  const auto entry207 = std::vector<std::uint8_t>(displayState.CurrentPalette.begin() + 207 * 3,
                                                  displayState.CurrentPalette.begin() + 208 * 3);
  TextScroller& s = Scroller("AB/CD/$");
  int rotations = 0;
  std::string rotatedAt;
  for (int tick = 1; tick <= kTicksPerCycle; ++tick) {
    const auto before = Band();
    s.TextScrollerTick();
    const bool rotated = Band() != before;
    rotations += rotated;
    rotatedAt += rotated ? 'r' : '.';
    // The line is drawn on the third tick, which moves the position past "AB/" to 3.
    EXPECT_EQ(scrollerState.TextPosition, tick < 3 ? 0 : 3) << "tick " << tick;
  }
  // The band turns on ticks 1 to 18, rests on 19 to 47 and turns again on 48 to 61. That makes 18
  // + 14 = 32 turns, one for each entry, which is why it ends where it began.
  EXPECT_EQ(rotatedAt, std::string(18, 'r') + std::string(29, '.') + std::string(14, 'r'));
  EXPECT_EQ(rotations, 32);
  EXPECT_EQ(Band(), start);
  EXPECT_EQ(scrollerState.TextTickCount, 0);
  EXPECT_TRUE(
      std::equal(entry207.begin(), entry207.end(), displayState.CurrentPalette.begin() + 207 * 3));
  ExpectLine("AB", 135);
  // The second cycle draws the next line on its third tick.
  for (int tick = 0; tick < 3; ++tick) s.TextScrollerTick();
  ExpectLine("CD", 135);
}

TEST_F(TextScrollerTest, NothingMovesWhileTheCycleIsDisabled) {
  for (int i = 0; i < 768; ++i) displayState.CurrentPalette[i] = static_cast<std::uint8_t>(i % 61);
  TextScroller& s = Scroller("AB/$");
  s.TextScrollerTick();
  s.TextScrollerTick();  // counter 2: the next tick would draw
  const auto band = Band();
  displayState.TextCycleEnable = 0;
  // 200 ticks are more than three cycles of 61, so a counter that still ran would have drawn and
  // turned the band.
  for (int tick = 0; tick < 200; ++tick) s.TextScrollerTick();
  EXPECT_EQ(scrollerState.TextTickCount, 2);
  EXPECT_EQ(Band(), band);
  EXPECT_EQ(Pixel(1, 140, kTextTop), kUntouched);
  displayState.TextCycleEnable = 1;
  // The count was held at 2, so the first tick after enabling is the third of the cycle and draws.
  s.TextScrollerTick();
  ExpectLine("AB", 135);
}

TEST_F(TextScrollerTest, HooksTheTickWithoutChainingAndPutsTheVectorBack) {
  auto& interrupts = machine.interrupts();
  int previousCalls = 0;
  // A counting handler takes the vector first, so that a chained call would show in previousCalls.
  const platform::FarPtr previous = interrupts.install([&] { ++previousCalls; });
  interrupts.setVector(kTickVector, previous);

  TextScroller& s = Scroller("A/$");
  s.RemoveTextScroller();  // never installed: nothing happens
  EXPECT_EQ(interrupts.vector(kTickVector), previous);

  s.InstallTextScroller();
  EXPECT_EQ(scrollerState.TextScrollerHooked, 1);
  EXPECT_EQ(scrollerState.SavedTickVector, previous);
  EXPECT_NE(interrupts.vector(kTickVector), previous);
  EXPECT_TRUE(interrupts.enabled());
  interrupts.raise(kTickVector);
  interrupts.raise(kTickVector);
  EXPECT_EQ(scrollerState.TextTickCount, 2);
  EXPECT_EQ(previousCalls, 0);

  s.RemoveTextScroller();
  EXPECT_EQ(scrollerState.TextScrollerHooked, 0);
  EXPECT_EQ(interrupts.vector(kTickVector), previous);
  // A second removal must change nothing; the raise below then reaches the earlier handler and
  // leaves TextTickCount at 2.
  s.RemoveTextScroller();
  EXPECT_EQ(interrupts.vector(kTickVector), previous);
  interrupts.raise(kTickVector);
  EXPECT_EQ(previousCalls, 1);
  EXPECT_EQ(scrollerState.TextTickCount, 2);
}

TEST_F(TextScrollerTest, AScrollerDroppedWhileHookedPutsTheVectorBack) {
  auto& interrupts = machine.interrupts();
  const platform::FarPtr before = interrupts.vector(kTickVector);
  Scroller("A/$").InstallTextScroller();
  // Destroying the scroller has to unhook it, or the vector would go on pointing at a handler
  // whose object is gone.
  scroller.reset();
  EXPECT_EQ(interrupts.vector(kTickVector), before);
  // At about 18.2 ticks a second, 200 ms bring at least three.
  machine.idle(200'000'000);  // ticks come and find no dangling handler
}

TEST_F(TextScrollerTest, RunsFromTheTimerTick) {
  for (int i = 0; i < 768; ++i) displayState.CurrentPalette[i] = static_cast<std::uint8_t>(i % 59);
  const auto start = Band();
  TextScroller& s = Scroller("AB/CD/$");
  s.InstallTextScroller();
  // The loop below idles 1 ms at a time, far less than the 55 ms between ticks, so it stops right
  // after tick 61 and before the next cycle starts.
  const std::uint32_t firstTick = machine.bios().tickCount();
  while (machine.bios().tickCount() - firstTick < kTicksPerCycle) machine.idle(1'000'000);
  EXPECT_EQ(scrollerState.TextTickCount, 0);
  EXPECT_EQ(Band(), start);
  ExpectLine("AB", 135);
  s.RemoveTextScroller();
}

}  // namespace
}  // namespace tar::effects
