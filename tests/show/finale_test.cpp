#include <gtest/gtest.h>

#include "platform/interrupts.h"
#include "platform/text_screen.h"
#include "platform/vga.h"
#include "show_fixture.h"

namespace tar::show {
namespace {

using testing::ShowFixture;
namespace key = platform::key;

constexpr std::uint64_t kPass = kOpeningFlips;

// Zoom of the finale's flips: two at 60 (background, flash frame), then the
// countdown, which steps down before every odd count.
std::vector<std::int16_t> FinaleZooms() {
  std::vector<std::int16_t> zooms = {60, 60};
  for (int count = 126; count > 0; --count)
    zooms.push_back(static_cast<std::int16_t>(60 - (127 - count) / 2));
  return zooms;
}

// The console turns each line feed and carriage return pair into one "\n".
const char kCreditsUtf8[] =
    "╔══════════════════════════╗\n"
    "║ Code:      Veska/Kiln    ║\n"
    "║ Logo:      Orven/Kiln    ║\n"
    "║ Moozak:    Luma/Kiln     ║\n"
    "╚══════════════════════════╝\n"
    "\n";

TEST(Finale, EscapeFromAnyPollEndsInACompleteFinaleAndExitZero) {
  struct Case {
    const char* where;
    std::uint64_t typedAt;   // 0: in the buffer before the show starts
    std::uint64_t lastShow;  // flips before the finale's first
    std::int16_t centreY;
    bool hooked;             // the scroller was installed
    std::int16_t amplitude;  // the wobble's, left as the poll found it
  } cases[] = {
      {"first key of all", 0, 2, 100, false, 40},  // taken before the first step down
      {"during the wobble", 60, 60, 100, false, 25},
      {"phase 12", kPass + 1700, kPass + 1700, 100, true, 0},
      {"phase 14", kPass + 2000, kPass + 2000, 95, true, 0},
      {"phase 16, no polls", kPass + 2320, kPass + kPassFlips + 2, 100, true, 0},
      {"third pass", kPass + 2 * kPassFlips + 500, kPass + 2 * kPassFlips + 500, 100, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ShowFixture f;
    auto& interrupts = f.machine.interrupts();
    const platform::FarPtr tickVector = interrupts.vector(0x1C);
    if (c.typedAt == 0) {
      f.machine.bios().pushKey(key::kEsc);
    } else {
      f.KeyAt(c.typedAt, key::kEsc);
    }
    f.KeyAt(c.lastShow + 5, key::forChar('n'));  // typed during the finale: never read
    ASSERT_EQ(f.Run(), 0);

    const auto& flips = f.recorder.snapshots;
    ASSERT_EQ(flips.size(), c.lastShow + kFinaleFlips);
    std::vector<std::int16_t> zooms;
    for (std::size_t i = c.lastShow; i < flips.size(); ++i) {
      zooms.push_back(flips[i].Zoom);
      ASSERT_EQ(flips[i].CentreX, 160);
      ASSERT_EQ(flips[i].CentreY, c.centreY);
      ASSERT_EQ(flips[i].ShadowMode, 0);
    }
    EXPECT_EQ(zooms, FinaleZooms());
    EXPECT_EQ(flips[c.lastShow].TextCycleEnable, 0);  // the flash around the first two
    EXPECT_EQ(f.data->Music.MusicVolume, 1);
    EXPECT_EQ(f.data->Wobble.WobbleAmplitude, c.amplitude);
    // The finale faded every target colour out; shutdown read 0..63 anew.
    for (std::size_t i = 64 * 3; i < 768; ++i) ASSERT_EQ(f.data->Display.TargetPalette[i], 0);
    EXPECT_EQ(f.data->Scroller.TextScrollerHooked, 0);
    EXPECT_EQ(interrupts.vector(0x1C), tickVector);
    EXPECT_EQ(f.data->Scroller.SavedTickVector == tickVector, c.hooked);
    EXPECT_EQ(f.machine.bios().keysWaiting(), 1);

    // 63 volume steps down to 1 while the music plays, then the stop.
    std::vector<std::uint8_t> volumes;
    for (int v = 63; v >= 1; --v) volumes.push_back(static_cast<std::uint8_t>(v));
    EXPECT_EQ(f.player.volumes, volumes);
    EXPECT_EQ(f.player.calls, std::string(63, 'V') + "T");

    EXPECT_EQ(f.recorder.console, kCreditsUtf8);
    EXPECT_EQ(f.machine.textScreen().rowText(0), "╔══════════════════════════╗");
    EXPECT_EQ(f.machine.textScreen().rowText(3), "║ Moozak:    Luma/Kiln     ║");
    EXPECT_EQ(f.data->Display.CurrentPalette, f.data->Display.TargetPalette);
    // The box fades in to the text mode's own colours, read before the
    // palette went black: grey 7 and white 63.
    const auto& dac = f.machine.vga().dac();
    EXPECT_EQ((std::vector<int>{dac[21], dac[22], dac[23], dac[189], dac[190], dac[191]}),
              (std::vector<int>{42, 42, 42, 63, 63, 63}));
  }
}

TEST(Finale, PausedMusicGetsNoVolumeButStillTheStop) {
  ShowFixture f;
  f.KeyAt(kPass + 130, key::forChar('m'));
  f.KeyAt(kPass + 140, key::kEsc);
  ASSERT_EQ(f.Run(), 0);
  EXPECT_EQ(f.player.calls, "TT");
  EXPECT_EQ(f.data->Music.MusicVolume, 1);
}

TEST(Credits, FiveLinesOfTwentyEightThenABlankLine) {
  const std::string text = CreditsText();
  ASSERT_EQ(text.size(), 5 * 30 + 2 + 1);
  EXPECT_EQ(text.back(), '$');
  for (int line = 0; line < 5; ++line) {
    EXPECT_EQ(text.substr(line * 30 + 28, 2), "\x0A\x0D") << "line " << line + 1;
  }
  EXPECT_EQ(text.substr(150, 2), "\x0A\x0D");
  EXPECT_EQ(text.substr(30, 14), "\xBA Code:      V");  // name at content position 13
}

}  // namespace
}  // namespace tar::show
