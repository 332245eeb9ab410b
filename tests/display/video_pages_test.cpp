/*
 * Checks what mode setting, page flips and drawing operations do to an emulated VGA, by the port
 * writes they cause and the bytes they leave in video memory. DrawPageIndex ties the tests
 * together: drawing goes to the page it names, while a flip shows that page and then moves the
 * index to the other one. The memory tests first fill pages or buffers with distinct bytes, so
 * that old, copied and cleared contents can be told apart afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "display_fixture.h"
#include "platform/bios.h"
#include "platform/vga.h"

namespace tar::display::testing {
namespace {

using VideoPagesTest = DisplayTest;

TEST_F(VideoPagesTest, EnterGraphicsModeMapsThe128KWindow) {
  machine().recordPortWrites(true);
  // Text mode comes first so that the 0x13 read below has to come from EnterGraphicsMode; the log
  // is then cleared to hold only that call's writes.
  display().LeaveGraphicsMode();
  EXPECT_EQ(machine().bios().videoMode(), 0x03);
  machine().clearPortWrites();
  display().EnterGraphicsMode();
  EXPECT_EQ(machine().bios().videoMode(), 0x13);
  EXPECT_EQ(machine().vga().graphicsRegister(6), 0x01);
  ASSERT_FALSE(writes().empty());
  const auto& last = writes().back();
  // The word write puts its low byte, 6, into the index port and its high byte, 1, into the data
  // port after it. Bits 2 and 3 at zero map 128 KB from A0000h, and bit 0 selects graphics. It
  // comes last because a mode set loads its own mapping.
  EXPECT_TRUE(last.word && last.port == 0x3CE && last.value == 0x0106);
}

// The first flip shows page 0 and hands page 1 to drawing; the second shows
// page 1. Two 16-bit CRTC writes, back to back, then the text band only
// while the text cycling runs.
TEST_F(VideoPagesTest, FlipPagesPortWrites) {
  for (std::uint8_t cycling : {0, 1}) {
    SCOPED_TRACE(int(cycling));
    state_.DrawPageIndex = 0;
    state_.TextCycleEnable = cycling;
    for (int k = 0; k < 768; ++k) state_.CurrentPalette[k] = static_cast<std::uint8_t>(k % 61);
    struct Flip {
      std::uint16_t high, low;
      std::uint16_t startAddress;
      std::uint8_t drawPageAfter;
    };
    // Start addresses count four-byte steps: 0x3ED0 is 16080, and 16080 * 4 = 64320, where page 1
    // begins. The second flip relies on the index 1 that the first one left.
    for (const Flip f : {Flip{0x000C, 0x000D, 0x0000, 1}, Flip{0x3E0C, 0xD00D, 0x3ED0, 0}}) {
      machine().clearPortWrites();
      const std::uint64_t flips = machine().flipCount();
      display().FlipPages();
      EXPECT_EQ(state_.DrawPageIndex, f.drawPageAfter);
      EXPECT_EQ(machine().vga().startAddress(), f.startAddress);
      EXPECT_EQ(machine().flipCount(), flips + 1);
      const auto& w = writes();
      ASSERT_EQ(w.size(), cycling ? 2u + 132u : 2u);
      EXPECT_TRUE(w[0].word && w[0].port == 0x3D4 && w[0].value == f.high);
      EXPECT_TRUE(w[1].word && w[1].port == 0x3D4 && w[1].value == f.low);
      EXPECT_EQ(w[1].time - w[0].time, machine().settings().portNs);
      // An entry takes one index write and three colour writes, so 33 * 4 = 132. For i = 32,
      // w[130] selects entry 239 and w[131] to w[133] carry palette bytes 717 to 719.
      if (cycling) {
        for (unsigned i = 0; i < 33; ++i) {
          EXPECT_EQ(w[2 + 4 * i].port, 0x3C8);
          EXPECT_EQ(w[2 + 4 * i].value, 207 + i);
          for (unsigned c = 0; c < 3; ++c) {
            EXPECT_EQ(w[3 + 4 * i + c].value, state_.CurrentPalette[3 * (207 + i) + c]);
          }
        }
      }
    }
  }
}

// Each drawing operation finds its page through DrawPageIndex when it starts.
TEST_F(VideoPagesTest, PageFillsGoToTheDrawPage) {
  std::vector<std::uint8_t> background(kPageBytes);
  // Values run from 1 to 251, so no copied byte can pass for a cleared one.
  for (int k = 0; k < kPageBytes; ++k) background[k] = static_cast<std::uint8_t>(k % 251 + 1);
  state_.BackgroundBuffer = background.data();
  auto window = machine().videoWindow();
  std::fill(window.begin(), window.end(), 0xEE);

  for (std::uint8_t page : {0, 1}) {
    SCOPED_TRACE(int(page));
    state_.DrawPageIndex = page;
    display().CopyBackgroundToDrawPage();
    EXPECT_EQ(display().DrawPage(), window.data() + kPageOffset[page]);
    EXPECT_EQ(std::memcmp(window.data() + kPageOffset[page], background.data(), kPageBytes), 0);
    display().ClearDrawPage();
    EXPECT_TRUE(std::all_of(window.begin() + kPageOffset[page],
                            window.begin() + kPageOffset[page] + kPageBytes,
                            [](std::uint8_t b) { return b == 0; }));
  }
  // The gap between the pages and the window behind page 1 are never written.
  EXPECT_TRUE(std::all_of(window.begin() + 64000, window.begin() + 64320,
                          [](std::uint8_t b) { return b == 0xEE; }));
  EXPECT_TRUE(std::all_of(window.begin() + 64320 + kPageBytes, window.end(),
                          [](std::uint8_t b) { return b == 0xEE; }));
}

TEST_F(VideoPagesTest, RestoreSceneRectTouchesExactlyTheRectangle) {
  std::vector<std::uint8_t> background(kPageBytes, 0x44);
  state_.BackgroundBuffer = background.data();
  std::memset(display().Page(0), 0x55, kPageBytes);
  state_.DrawPageIndex = 1;
  std::uint8_t* page = display().DrawPage();
  std::memset(page, 0x99, kPageBytes);
  display().RestoreSceneRect();
  int restored = 0;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const bool inside = x >= 74 && x <= 259 && y >= 20 && y <= 179;
      ASSERT_EQ(page[y * kPageWidth + x], inside ? 0x44 : 0x99) << x << "," << y;
      restored += inside;
    }
  }
  // Columns 74 to 259 are 186 wide and rows 20 to 179 are 160 high: 186 * 160 = 29760.
  EXPECT_EQ(restored, 29760);
  const std::uint8_t* shown = display().Page(0);
  EXPECT_TRUE(std::all_of(shown, shown + kPageBytes, [](std::uint8_t b) { return b == 0x55; }));
}

}  // namespace
}  // namespace tar::display::testing
