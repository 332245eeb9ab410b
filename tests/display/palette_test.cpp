#include <gtest/gtest.h>

#include <utility>

#include "display_fixture.h"
#include "platform/bios.h"
#include "platform/vga.h"

namespace tar::display::testing {
namespace {

using PaletteTest = DisplayTest;

Palette Numbered(int salt) {
  Palette p{};
  for (std::size_t k = 0; k < p.size(); ++k) p[k] = static_cast<std::uint8_t>((k * 5 + salt) % 64);
  return p;
}

std::array<std::uint8_t, 3> EntryOf(const Palette& p, unsigned e) {
  return {p[3 * e], p[3 * e + 1], p[3 * e + 2]};
}

// Every full write waits for a vertical retrace, then sends 256 entries of
// four port writes each, and the DAC ends up holding the palette.
TEST_F(PaletteTest, WritePaletteAfterTheRetrace) {
  state_.CurrentPalette = Numbered(1);
  display().WritePalette();
  ASSERT_EQ(writes().size(), 1024u);
  const std::vector<Palette> written = PaletteWrites();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], state_.CurrentPalette);
  EXPECT_EQ(machine().vga().dac(), state_.CurrentPalette);
  // The first write falls in the retrace lines (412 and 413).
  const double line = (writes()[0].time - clock_.lastRefresh) /
                      (1e9 / platform::kRefreshHz / platform::kLinesPerFrame);
  EXPECT_GE(line, 412.0);
  EXPECT_LT(line, 414.0);
}

TEST_F(PaletteTest, WholePaletteOperations) {
  struct Case {
    const char* name;
    void (Display::*operation)();
    // The expected CurrentPalette from the one before and the target.
    Palette (*expected)(const Palette& before, const Palette& target);
  };
  const Case cases[] = {
      {"BlackPalette", &Display::BlackPalette,
       [](const Palette&, const Palette&) { return Palette{}; }},
      {"GreyRamp", &Display::GreyRamp,
       [](const Palette& before, const Palette&) {
         Palette p = before;
         for (int i = 0; i < 64; ++i)
           p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<std::uint8_t>(i);
         return p;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine().clearPortWrites();
    state_.CurrentPalette = Numbered(3);
    state_.TargetPalette = Numbered(9);
    const Palette want = c.expected(state_.CurrentPalette, state_.TargetPalette);
    (display().*c.operation)();
    EXPECT_EQ(state_.CurrentPalette, want);
    const std::vector<Palette> written = PaletteWrites();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], want);
    EXPECT_EQ(state_.TargetPalette, Numbered(9));
  }
}

TEST_F(PaletteTest, CopyTargetRangeCopiesItsEntriesAndWritesAll) {
  struct Case {
    unsigned first, count;
  };
  // Past entry 255 the range is cut short, never read or written outside.
  for (const Case c :
       {Case{60, 30}, Case{0, 64}, Case{0, 256}, Case{255, 1}, Case{250, 20}, Case{300, 5}}) {
    SCOPED_TRACE(c.first);
    machine().clearPortWrites();
    state_.CurrentPalette = Numbered(3);
    state_.TargetPalette = Numbered(9);
    display().CopyTargetRange(c.first, c.count);
    for (unsigned e = 0; e < 256; ++e) {
      const bool copied = e >= c.first && e < c.first + c.count;
      ASSERT_EQ(EntryOf(state_.CurrentPalette, e),
                EntryOf(copied ? state_.TargetPalette : Numbered(3), e))
          << e;
    }
    const std::vector<Palette> written = PaletteWrites();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], state_.CurrentPalette);
  }
}

// The band 208..239 turns by one entry upwards; 207 and everything outside
// stays; 32 turns bring it back; nothing goes to the DAC.
TEST_F(PaletteTest, RotateTextBand) {
  const Palette start = Numbered(0);
  state_.CurrentPalette = start;
  display().RotateTextBand(207, 32);
  for (unsigned e = 0; e < 256; ++e) {
    unsigned from = e;
    if (e == 208) from = 239;
    if (e > 208 && e <= 239) from = e - 1;
    ASSERT_EQ(EntryOf(state_.CurrentPalette, e), EntryOf(start, from)) << e;
  }
  for (int i = 1; i < 32; ++i) display().RotateTextBand(207, 32);
  EXPECT_EQ(state_.CurrentPalette, start);
  EXPECT_TRUE(writes().empty());

  display().RotateTextBand(10, 2);  // the shortest band: a swap of 11 and 12
  EXPECT_EQ(EntryOf(state_.CurrentPalette, 11), EntryOf(start, 12));
  EXPECT_EQ(EntryOf(state_.CurrentPalette, 12), EntryOf(start, 11));
  EXPECT_EQ(EntryOf(state_.CurrentPalette, 10), EntryOf(start, 10));

  // A band of one entry, or one that would run past entry 255, is left alone.
  for (const auto& [below, length] : {std::pair{10u, 1u}, {230u, 26u}, {250u, 40u}}) {
    const Palette before = state_.CurrentPalette;
    display().RotateTextBand(below, length);
    EXPECT_EQ(state_.CurrentPalette, before) << below << "+" << length;
  }
}

TEST_F(PaletteTest, WriteTextBandSendsEntries207To239WithoutWaiting) {
  state_.CurrentPalette = Numbered(4);
  const platform::Nanos before = machine().now();
  display().WriteTextBand();
  const std::vector<DacEntry> entries = DacEntries();
  ASSERT_EQ(entries.size(), 33u);
  for (unsigned i = 0; i < 33; ++i) {
    EXPECT_EQ(entries[i].entry, 207 + i);
    EXPECT_EQ(entries[i].rgb, EntryOf(state_.CurrentPalette, 207 + i));
  }
  EXPECT_EQ(machine().now() - before, 132 * machine().settings().portNs);
}

TEST_F(PaletteTest, ReadTextColoursFillsTargetEntries0To63Only) {
  display().LeaveGraphicsMode();
  state_.TargetPalette = Numbered(2);
  display().ReadTextColours();
  const auto& dac = machine().vga().dac();
  for (unsigned k = 0; k < 768; ++k) {
    ASSERT_EQ(state_.TargetPalette[k], k < 192 ? dac[k] : Numbered(2)[k]) << k;
  }
}

}  // namespace
}  // namespace tar::display::testing
