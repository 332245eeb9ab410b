/*
 * Checks at which flip a typed key takes effect and what the keys do to the show, the VGA and the
 * player. The fixture types keys at given flips, stores the show's variables at each flip, and can
 * stop the run by throwing after a chosen one. The tests then compare the stored flips, the port
 * writes and the player's call letters.
 */
#include <gtest/gtest.h>

#include "platform/ports.h"
#include "platform/vga.h"
#include "show_fixture.h"

namespace tar::show {
namespace {

using testing::ShowFixture;
namespace key = platform::key;

constexpr std::uint64_t kPass = kOpeningFlips;  // flips before the first pass

// Flip after which the show first shows the effect of keys typed at a flip
// (0: before the show starts).
TEST(KeysWaitForThePoll, TheFirstPollAfterTheKeyTakesIt) {
  struct Case {
    const char* where;
    std::uint64_t typedAt, seenAt;
  } cases[] = {
      {"before the show: 26 fade steps come first", 0, 3},
      {"during the wobble", 40, 41},
      {"at the extra unshifted frame: no poll until the pass", 162, kPass + 3},
      {"phase 4 polls before each frame", kPass + 350, kPass + 351},
      {"phase 4 has no poll after its last frame", kPass + 411, kPass + 413},
      {"phase 12 polls before its first frame", kPass + 1651, kPass + 1652},
      {"phase 12 has no poll after its last frame", kPass + 1951, kPass + 1968},
      {"phase 15 polls after every second frame", kPass + 2268, kPass + 2270},
      {"phase 9 has no polls", kPass + 855, kPass + 871},
      {"phase 13 has no polls", kPass + 1955, kPass + 1968},
      {"phase 16 has no polls", kPass + 2310, kPass + kPassFlips + 3},
      {"the flash switch into phase 11", kPass + 1345, kPass + 1347},
  };
  for (const Case& c : cases) {
    ShowFixture f;
    if (c.typedAt == 0) {
      f.machine.bios().pushKey(key::forChar('n'));
    } else {
      f.KeyAt(c.typedAt, key::forChar('n'));
    }
    f.recorder.stopAfter = c.seenAt;
    EXPECT_THROW(f.Run(), testing::Recorder::Stopped);
    const auto& s = f.recorder.snapshots;
    // Snapshot i belongs to flip i + 1, so these are the flip before seenAt and seenAt itself. For
    // a key typed at flip 40 and seen at 41, flip 40 must still show 0 and flip 41 must show 1.
    EXPECT_EQ(s[c.seenAt - 2].TimingToggle, 0) << c.where;
    EXPECT_EQ(s[c.seenAt - 1].TimingToggle, 1) << c.where;
  }
}

TEST(KeysAct, OneKeyAPollOldestFirst) {
  ShowFixture f;
  f.machine.recordPortWrites(true);
  const std::uint16_t typed[] = {key::forChar('n'), key::forChar('x'), key::forChar('N'),
                                 key::forChar('M'), key::kUp,          key::kF1,
                                 key::forChar('n'), key::forChar('n'), key::forChar('m'),
                                 key::forChar('m')};
  const std::uint64_t at = kPass + 130;  // phase 2, a poll after each frame
  for (std::uint16_t k : typed) f.KeyAt(at, k);
  f.recorder.stopAfter = at + 12;
  EXPECT_THROW(f.Run(), testing::Recorder::Stopped);

  std::string toggles, playing;
  for (std::uint64_t flip = at + 1; flip <= at + 11; ++flip) {
    toggles += char('0' + f.recorder.snapshots[flip - 1].TimingToggle);
    playing += char('0' + f.recorder.snapshots[flip - 1].MusicPlaying);
  }
  // One key is taken per flip: the first n sets the toggle, N at the third flip changes nothing,
  // and the n's at the seventh and eighth clear and set it again. The m's at the ninth and tenth
  // stop and start the music, while M does nothing.
  EXPECT_EQ(toggles, "11111101111");
  EXPECT_EQ(playing, "11111111011");
  std::vector<std::uint16_t> misc;
  for (const auto& w : f.machine.portWrites())
    if (w.port == platform::port::kMiscOutputWrite) misc.push_back(w.value);
  // One write for each of the three n's: 0x33 goes with a toggle of 1, 0x73 with 0.
  EXPECT_EQ(misc, (std::vector<std::uint16_t>{0x33, 0x73, 0x33}));
  EXPECT_EQ(f.machine.vga().miscOutput(), 0x33);
  // Initialisation is not part of this run: only m's stop and start.
  EXPECT_EQ(f.player.calls, "TS");
}

TEST(KeysAct, MusicKeyDoesNothingWithoutMusic) {
  ShowFixture f;
  // The fixture sets both flags to 1. With them cleared, neither m nor the ending after Esc may
  // reach the player.
  f.data->Music.MusicAvailable = 0;
  f.data->Music.MusicPlaying = 0;
  f.KeyAt(kPass + 130, key::forChar('m'));
  f.KeyAt(kPass + 140, key::kEsc);
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.player.calls, "");
  for (const auto& s : f.recorder.snapshots) ASSERT_EQ(s.MusicPlaying, 0);
}

}  // namespace
}  // namespace tar::show
