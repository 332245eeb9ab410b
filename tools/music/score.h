// The score: a small text language in which the show's music is written.
//
//   title <name>            song name (up to 20 characters)
//   speed <1..15>           ticks per row
//   volume <0..64>          global volume
//   channels <a> <b> <c> <d>
//   drum <letter> <instrument> <note>
//                           a lower-case letter that plays an instrument
//   phrase <name> [<instrument>]
//     <cells...>            one cell per row, on as many lines as wanted
//   pattern <name>
//     <channel> <refs...>   one line per channel, in the channels' order
//   order <pattern names...>  (may be given on several lines)
//
// A '#' that begins a word starts a comment to the end of the line.
// A cell is a head, then optionally vNN (volume 0..64), then optionally an
// effect letter A..J with two hex digits, then optionally *N to repeat it:
//   head  C-4, F#3 ...   a note (written pitch; sharps only)
//         k              a drum letter
//         .              nothing new (a held note sounds on)
//         ^              cut the note
// e.g.  A-4  E-5H34  .J37*15  kv48  .D04
//
// A pattern line lists phrases one after another: name, name+N or name-N
// (transposed by N semitones, drums stay), each optionally *N (repeated), or
// a lone _ for a silent channel. The channels must come to 64 rows, or to
// fewer when the last row breaks the pattern (effect C).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/music/stm_module.h"

namespace tar::music {

struct ScoreInstrument {
  std::string name;
  int octaveOffset = 0;  // byte octave minus written octave
};

// Where a score's text comes from, for the messages: `firstLine` is the line
// of `file` on which the text's first line stands.
struct ScoreSource {
  std::string_view file = "score";
  int firstLine = 1;
  std::string_view text;
};

// Instrument i of `instruments` is module instrument i + 1. The result holds
// everything but the samples. Throws std::runtime_error as "file:line: what".
StmSong ParseScore(const ScoreSource& source, const std::vector<ScoreInstrument>& instruments);

}  // namespace tar::music
