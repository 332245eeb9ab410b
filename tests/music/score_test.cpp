/*
 * Feeds short score texts to ParseScore and checks the song it returns or the error it throws. One
 * test follows phrases through repeats, transposition and channel placement into pattern cells of
 * 64 rows. The other appends one faulty piece at a time to a valid header and checks both the
 * reported position and the wording. Both use the same instrument table, whose order and octave
 * offsets decide the expected cell bytes.
 */
#include "tools/music/score.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tar::music {
namespace {

// Cells number these from 1, so kick is 1 and tone is 2. The second value is added to the written
// octave.
const std::vector<ScoreInstrument> kInstruments = {{"kick", -2}, {"tone", -1}};

StmCell Cell(std::uint8_t note, std::uint8_t instrument, std::uint8_t volume = kVolumeNone,
             std::uint8_t effect = kFxNone, std::uint8_t param = 0) {
  return {note, instrument, volume, effect, param};
}

TEST(Score, TurnsPhrasesIntoPatternCells) {
  // The text also shows that # opens a comment after the title but stays part of the note in C#3.
  const StmSong song = ParseScore({.text = R"(
title Probe Song   # a comment
speed 4
volume 50
channels d b l c
drum k kick C-4
phrase beat
  k . kv20 ^
phrase line tone
  A-2 .H63 C#3v10J37*2
phrase short tone
  E-2 .C00
pattern full
  d beat*16
  b line*16
  l _
  c line+12*15 line-3
pattern cut
  d _
  b short
  l _
  c _
order cut full
order cut
)"},
                                  kInstruments);

  EXPECT_EQ(song.name, "Probe Song");
  EXPECT_EQ(song.speed, 4);
  EXPECT_EQ(song.globalVolume, 50);
  // Patterns are numbered as they are defined, full 0 and cut 1, and the second order line extends
  // the first.
  EXPECT_EQ(song.orders, (std::vector<std::uint8_t>{1, 0, 1}));
  ASSERT_EQ(song.patterns.size(), 2u);

  const StmPattern& full = song.patterns[0];
  struct Expect {
    int row, channel;
    StmCell cell;
  };
  // A note byte holds the octave in its high digit and the semitone above C in its low one. A-2 on
  // tone becomes octave 1, semitone 9, or 0x19. The line phrase is four rows long, so its
  // sixteenth copy, the one lowered by 3, starts at row 60.
  const Expect cells[] = {
      {0, 0, Cell(0x20, 1)},  // drum: written C-4, kick sits 2 octaves down
      {1, 0, Cell(kNoteNone, 0)},
      {2, 0, Cell(0x20, 1, 20)},
      {3, 0, Cell(kNoteCut, 0)},
      {60, 0, Cell(0x20, 1)},
      {0, 1, Cell(0x19, 2)},  // A-2 on an instrument one octave down
      {1, 1, Cell(kNoteNone, 0, kVolumeNone, kFxVibrato, 0x63)},
      {2, 1, Cell(0x21, 2, 10, kFxArpeggio, 0x37)},
      {3, 1, Cell(0x21, 2, 10, kFxArpeggio, 0x37)},  // the repeat
      {4, 1, Cell(0x19, 2)},
      {0, 2, Cell(kNoteNone, 0)},
      {0, 3, Cell(0x29, 2)},  // transposed up an octave
      {2, 3, Cell(0x31, 2, 10, kFxArpeggio, 0x37)},
      {60, 3, Cell(0x16, 2)},  // transposed down: F#-1
      {62, 3, Cell(0x1A, 2, 10, kFxArpeggio, 0x37)},
  };
  for (const Expect& e : cells) {
    EXPECT_EQ(full[e.row][e.channel], e.cell) << "row " << e.row << " channel " << e.channel;
  }

  const StmPattern& cut = song.patterns[1];
  EXPECT_EQ(cut[0][1], Cell(0x14, 2));
  // The C00 step ends the pattern after two rows, which is why a phrase this short is accepted.
  // The remaining rows are still present as empty cells.
  EXPECT_EQ(cut[1][1], Cell(kNoteNone, 0, kVolumeNone, kFxBreak, 0));
  EXPECT_EQ(cut[2][1], Cell(kNoteNone, 0));
  EXPECT_EQ(cut[63][0], Cell(kNoteNone, 0));
}

struct BadScore {
  const char* body;  // follows a five-line header
  int line;
  const char* message;
};

TEST(Score, NamesTheLineAndTheFault) {
  // The phrase bar is 16 rows long, one note and 15 empty steps, so bar*4 fills a pattern exactly
  // while bar*3 gives 48 rows and bar*5 gives 80.
  const std::string header =
      "title T\n"
      "channels d b l c\n"
      "drum k kick C-4\n"
      "phrase bar tone\n"
      "  A-4 .*15\n";
  // Faults of a whole pattern, such as its row count, are reported at its opening line, others at
  // the line that holds them. For bar-46, A-4 is semitone 57, so it drops to 11, and the octave
  // offset of tone takes it to -1, below the lowest note.
  const BadScore cases[] = {
      {"tempo 5", 6, "not a score keyword"},
      {"speed 16", 6, "outside 1..15"},
      {"phrase p\n  A-4", 7, "without an instrument"},
      {"phrase p\n  k x", 7, "drum 'x' is not defined"},
      {"phrase p tone\n  E#4", 7, "neither a note"},
      {"phrase p tone\n  A-4v65", 7, "volume above 64"},
      {"phrase p tone\n  A-4HZ1", 7, "two hex digits"},
      {"phrase p tone\n  .H00", 7, "zero parameter"},
      {"phrase p tone\n  .A61", 7, "high digit"},
      {"phrase p tone\n  A-4q", 7, "\"q\" is left over"},
      {"phrase bar", 6, "defined twice"},
      {"pattern p\n  d bar*4\n  b bar*3\n  l _\n  c _\norder p", 6, "has 48 rows, others 64"},
      {"pattern p\n  d bar*3\n  b _\n  l _\n  c _\norder p", 6, "does not break"},
      {"pattern p\n  d bar*5\n  b _\n  l _\n  c _\norder p", 6, "80 rows"},
      {"pattern p\n  d bar*4\n  l _\n  b _\n  c _\norder p", 8, "expected the line of channel b"},
      {"pattern p\n  d bar*4\n  b _\n  l _\norder p", 6, "needs a line for channel c"},
      {"pattern p\n  d bar*4\n  b nothing\n  l _\n  c _", 8, "phrase \"nothing\" is not defined"},
      {"pattern p\n  d bar-46*4\n  b _\n  l _\n  c _\norder p", 7, "out of the range"},
      {"pattern p\n  d bar*4\n  b _\n  l _\n  c _\norder p q", 11, "\"q\", which is not defined"},
      {"drum K kick C-4", 6, "one lower-case letter"},
      {"drum v kick C-4", 6, "other than v"},
      {"drum x snare C-4", 6, "no instrument \"snare\""},
  };
  for (const BadScore& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string text = header + c.body + "\n";
    try {
      ParseScore({.file = "probe.txt", .firstLine = 10, .text = text}, kInstruments);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the very start, so the position has
      // to open the message.
      EXPECT_EQ(what.rfind("probe.txt:" + std::to_string(9 + c.line) + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace tar::music
