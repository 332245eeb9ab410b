/*
 * Builds one small song in memory, writes it with WriteStm and checks the result from three sides:
 * libxmp must read back the same song, fixed offsets must hold the expected bytes, and spoiled
 * variants must be refused. One table of cells feeds both the song and the expectations, so the
 * written and the read form of a cell stand side by side. Each test starts from a fresh Fixture(),
 * so an edit made for one case cannot reach the next.
 */
#include "tools/music/stm_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "tests/music/xmp_session.h"

namespace tar::music {
namespace {

using test::XmpSession;

// libxmp's own effect numbers, as its STM reader yields them.
constexpr int kXmpArpeggio = 0x00, kXmpSlideUp = 0x01, kXmpSlideDown = 0x02,
              kXmpTonePortamento = 0x03, kXmpVibrato = 0x04, kXmpVolumeSlide = 0x0A,
              kXmpBreak = 0x0D, kXmpSpeed = 0x0F;

// Row and channel count from 0. The cell goes to WriteStm as it is; the numbers after it are on
// libxmp's scales, where note 0 and volume 0 mean that none is set.
struct CellCase {
  int row, channel;
  StmCell cell;
  int note, instrument, volume, effect, param;  // as libxmp reads them back
};

// A note holds its octave in the high nibble and its semitone in the low one; libxmp gives 1 +
// semitone + 12 * (octave + 3), so 0x29 reads as 1 + 9 + 60 = 70. A set volume comes back one
// higher (40 as 41, 0 as 1), which keeps volume 0 apart from none. The speed 0x30 reads as 3, its
// high nibble.
const CellCase kCells[] = {
    {0, 0, {0x29, 1, kVolumeNone, kFxNone, 0}, 1 + 9 + 12 * 5, 1, 0, 0, 0},
    {1, 1, {0x00, 2, 40, kFxVibrato, 0x63}, 1 + 0 + 12 * 3, 2, 41, kXmpVibrato, 0x63},
    {2, 2, {0x5B, 1, 0, kFxArpeggio, 0x37}, 1 + 11 + 12 * 8, 1, 1, kXmpArpeggio, 0x37},
    {3, 3, {kNoteCut, 0, 64, kFxVolumeSlide, 0x04}, XMP_KEY_OFF, 0, 65, kXmpVolumeSlide, 0x04},
    {4, 0, {kNoteNone, 0, kVolumeNone, kFxTonePortamento, 0x03}, 0, 0, 0, kXmpTonePortamento, 3},
    {5, 1, {kNoteNone, 0, kVolumeNone, kFxSlideUp, 0x04}, 0, 0, 0, kXmpSlideUp, 4},
    {6, 2, {kNoteNone, 0, kVolumeNone, kFxSlideDown, 0x02}, 0, 0, 0, kXmpSlideDown, 2},
    {7, 3, {kNoteNone, 0, kVolumeNone, kFxSpeed, 0x30}, 0, 0, 0, kXmpSpeed, 3},
    {8, 0, {kNoteNone, 0, kVolumeNone, kFxBreak, 0x00}, 0, 0, 0, kXmpBreak, 0},
};

// Climbs from -100 and wraps before 100, so the values fit a signed byte and take both signs: with
// step 7, i = 28 gives 96 and i = 29 gives 203 % 200 - 100 = -97.
std::vector<std::int8_t> Ramp(int n, int step) {
  std::vector<std::int8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<std::int8_t>((i * step) % 200 - 100));
  return v;
}

StmSong Fixture() {
  StmSong song;
  song.name = "fixture";
  song.speed = 5;
  song.globalVolume = 48;
  StmSample looped;
  looped.name = "looped";
  looped.data = Ramp(64, 3);
  looped.loopStart = 16;
  looped.loopEnd = 64;
  looped.volume = 50;
  StmSample once;
  once.name = "once";
  once.data = Ramp(101, 7);  // an odd length: the next data starts on a paragraph
  once.volume = 64;
  // The third slot repeats the first, so that a sample follows the odd-length one and shows
  // whether its start was aligned.
  song.samples = {looped, once, looped};
  song.patterns.resize(2);
  for (const CellCase& c : kCells) song.patterns[0][c.row][c.channel] = c.cell;
  // Not in numeric order, so a writer that ignored the list and put out 0, 1 would be caught.
  song.orders = {1, 0};
  return song;
}

TEST(StmModule, LibxmpReadsBackEveryFieldWritten) {
  const StmSong song = Fixture();
  const std::vector<std::uint8_t> bytes = WriteStm(song);
  XmpSession xmp(bytes);
  ASSERT_TRUE(xmp.loaded());
  const xmp_module& m = xmp.module();
  EXPECT_STREQ(m.name, "fixture");
  EXPECT_EQ(m.chn, 4);
  EXPECT_EQ(m.pat, 2);
  EXPECT_EQ(m.spd, 5);
  ASSERT_EQ(m.len, 2);
  EXPECT_EQ(m.xxo[0], 1);
  EXPECT_EQ(m.xxo[1], 0);

  for (const CellCase& c : kCells) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    const xmp_event& e = xmp.Event(0, c.channel, c.row);
    EXPECT_EQ(e.note, c.note);
    EXPECT_EQ(e.ins, c.instrument);
    EXPECT_EQ(e.vol, c.volume);
    EXPECT_EQ(e.fxt, c.effect);
    EXPECT_EQ(e.fxp, c.param);
  }
  for (std::size_t i = 0; i < song.samples.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    const StmSample& s = song.samples[i];
    const xmp_sample& x = m.xxs[i];
    // Fatal on a mismatch, because the next line reads x.len bytes. That copy also turns libxmp's
    // unsigned bytes back into signed samples.
    ASSERT_EQ(x.len, static_cast<int>(s.data.size()));
    EXPECT_EQ(std::vector<std::int8_t>(x.data, x.data + x.len), s.data);
    EXPECT_EQ((x.flg & XMP_SAMPLE_LOOP) != 0, s.loopEnd != kStmNoLoop);
    if (s.loopEnd != kStmNoLoop) {
      EXPECT_EQ(x.lps, s.loopStart);
      EXPECT_EQ(x.lpe, s.loopEnd);
    }
  }
}

TEST(StmModule, LayoutOfHeaderEmptyCellsAndSampleData) {
  const std::vector<std::uint8_t> bytes = WriteStm(Fixture());
  const std::string magic(bytes.begin() + 20, bytes.begin() + 28);
  EXPECT_EQ(magic, "!Scream!");
  EXPECT_EQ(bytes[28], 0x1A);
  EXPECT_EQ(bytes[29], 2);
  EXPECT_EQ(bytes[30], 2);
  EXPECT_EQ(bytes[31], 21);
  EXPECT_EQ(bytes[32], 0x50);  // speed in the high nibble alone
  EXPECT_EQ(bytes[33], 2);
  EXPECT_EQ(bytes[34], 48);
  EXPECT_EQ(bytes[1040 + 2], kStmOrderEnd);  // the order list ends at once

  // Patterns start at 1168, after 128 bytes of orders from 1040. A cell takes 4 bytes and a row 4
  // cells, so this is 1168 + 41 * 4 = 1332; the fixture's cells end at row 8, which leaves this
  // one empty.
  const std::size_t cell = 1168 + (10 * 4 + 1) * 4;  // pattern 0, row 10, channel 2
  EXPECT_EQ(bytes[cell], 0xFF);
  EXPECT_EQ(bytes[cell + 1], 0x01);
  EXPECT_EQ(bytes[cell + 2], 0x80);
  EXPECT_EQ(bytes[cell + 3], 0x00);

  // An unused instrument slot: no data, no loop.
  const std::size_t unused = 48 + 3 * 32;
  EXPECT_EQ(bytes[unused + 16] | bytes[unused + 17] << 8, 0);
  EXPECT_EQ(bytes[unused + 20] | bytes[unused + 21] << 8, 0xFFFF);
  EXPECT_EQ(bytes[unused + 22], 0);

  for (int i = 0; i < 3; ++i) {
    const std::size_t record = 48 + static_cast<std::size_t>(i) * 32;
    // The record stores the start in units of 16 bytes, low byte first. Two patterns of 64 * 4 * 4
    // = 1024 bytes end at 3216, so a smaller start would overlap them.
    const std::size_t data = 16u * (bytes[record + 14] | bytes[record + 15] << 8);
    EXPECT_GE(data, 1168u + 2 * 1024u) << "sample " << i;
  }
  EXPECT_EQ(bytes.size() % 16, 0u);
}

// One way to spoil a valid song: breakIt edits it in place, and message is a part of the text the
// exception must carry.
struct BadSong {
  const char* what;
  std::function<void(StmSong&)> breakIt;
  const char* message;
};

TEST(StmModule, RefusesWhatPlayersDoNotAccept) {
  const BadSong cases[] = {
      {"65 patterns", [](StmSong& s) { s.patterns.resize(65); }, "1..64 patterns"},
      {"no orders", [](StmSong& s) { s.orders.clear(); }, "1..127 orders"},
      {"128 orders", [](StmSong& s) { s.orders.assign(128, 0); }, "1..127 orders"},
      {"order past the patterns", [](StmSong& s) { s.orders.push_back(2); }, "names pattern 2"},
      {"silent sample", [](StmSong& s) { s.samples[1].volume = 0; }, "volume 0"},
      {"loop past the end", [](StmSong& s) { s.samples[0].loopEnd = 65; }, "loop 16..65"},
      {"empty loop", [](StmSong& s) { s.samples[0].loopStart = 64; }, "loop 64..64"},
      {"32 instruments", [](StmSong& s) { s.samples.resize(32, s.samples[0]); }, "31 instruments"},
      {"long name", [](StmSong& s) { s.name = std::string(21, 'x'); }, "longer than 20"},
      {"global volume", [](StmSong& s) { s.globalVolume = 65; }, "global volume"},
      {"tempo factor",
       [](StmSong& s) {
         s.patterns[0][9][0] = {kNoteNone, 0, kVolumeNone, kFxSpeed, 0x61};
       },
       "low nibble"},
      {"octave 6", [](StmSong& s) { s.patterns[1][0][3].note = 0x60; },
       "pattern 1 row 0 channel 4"},
      {"missing instrument",
       [](StmSong& s) {
         s.patterns[1][5][0] = {0x20, 4, kVolumeNone, 0, 0};
       },
       "instrument 4 does not exist"},
  };
  for (const BadSong& c : cases) {
    SCOPED_TRACE(c.what);
    StmSong song = Fixture();
    c.breakIt(song);
    // Matching the text shows that the intended check refused the song, not some other one. An
    // exception of another type is not caught here and fails the whole test.
    try {
      WriteStm(song);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tar::music
