/*
 * Turns the text of a score into an StmSong in one pass from top to bottom. The text is first
 * split into numbered lines of words; the parser then acts on the first word of each line, and
 * phrases and patterns take in the lines that follow them. Drums, phrases and patterns are kept by
 * name, so each must be defined above the line that uses it. Faults are thrown with a line number
 * of the text, and the entry point at the end turns them into a std::runtime_error that names the
 * file.
 */
#include "tools/music/score.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace tar::music {
namespace {

// Notes and drums are kept apart because transposition moves only notes.
enum class CellKind { kEmpty, kCut, kNote, kDrum };

// A cell as written: pitch in semitones from written C-0.
struct WrittenCell {
  // Empty and cut cells can still carry a volume and an effect; pitch and instrument count only
  // for notes and drums.
  CellKind kind = CellKind::kEmpty;
  int pitch = 0;
  int instrument = 0;  // index into the instrument list
  std::uint8_t volume = kVolumeNone;
  std::uint8_t effect = kFxNone;
  std::uint8_t param = 0;
};

struct Drum {
  int instrument = 0;
  int pitch = 0;
};

struct Phrase {
  // Unset when the phrase names no instrument; such a phrase can hold drums, cuts and empty cells,
  // but no notes.
  std::optional<int> instrument;
  std::vector<WrittenCell> cells;
  int line = 0;
};

struct Line {
  // Counted from 1 over all lines of the text, blank and comment lines included, although
  // SplitLines keeps only lines with words. So words[0] exists in every Line it returns.
  int number = 0;
  std::vector<std::string> words;
};

// A fault at a line of the score's text, told as a position in its file.
struct ScoreError {
  int line;
  std::string what;
};

// Being noreturn, it lets FindInstrument end in a call to it without returning a value.
[[noreturn]] void Fail(int line, const std::string& what) { throw ScoreError{line, what}; }

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    // For the last line, end is text.size(), so start then becomes one more than that and the loop
    // stops.
    if (end == std::string_view::npos) end = text.size();
    ++number;
    std::string_view raw = text.substr(start, end - start);
    // A comment runs from a '#' that begins a word (a '#' inside a word is a sharp).
    for (std::size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == '#' && (k == 0 || std::isspace(static_cast<unsigned char>(raw[k - 1])))) {
        raw = raw.substr(0, k);
        break;
      }
    }
    std::istringstream in{std::string(raw)};
    Line line{number, {}};
    for (std::string w; in >> w;) line.words.push_back(w);
    if (!line.words.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

int ParseNumber(const std::string& s, int lo, int hi, int line, const std::string& what) {
  // At most six digits and no sign, so std::stoi below cannot overflow or throw.
  if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    Fail(line, what + " \"" + s + "\" is not a number");
  }
  const int v = std::stoi(s);
  if (v < lo || v > hi) {
    Fail(line, what + " " + s + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  }
  return v;
}

// "C-4" or "C#4" at the front of s; the pitch in semitones from C-0.
std::optional<int> ParseNote(std::string_view s) {
  // Indexed by letter from A, while octaves begin at C; hence A and B hold the highest values.
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (s.size() < 3 || s[0] < 'A' || s[0] > 'G' || (s[1] != '-' && s[1] != '#') ||
      !std::isdigit(static_cast<unsigned char>(s[2]))) {
    return std::nullopt;
  }
  int semitone = kSemitone[s[0] - 'A'];
  if (s[1] == '#') {
    // B and E have no sharp in this notation.
    if (s[0] == 'B' || s[0] == 'E') return std::nullopt;
    ++semitone;
  }
  // "C#4" gives 4 * 12 + 1 = 49. Text after the third character is ignored here, so callers must
  // deal with it.
  return (s[2] - '0') * 12 + semitone;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses one text per object, since the song and the name tables only grow. It keeps a reference
// to the instrument list, which must outlive it.
class ScoreParser {
 public:
  explicit ScoreParser(const std::vector<ScoreInstrument>& instruments)
      : instruments_(instruments) {}

  StmSong Parse(std::string_view text) {
    const std::vector<Line> lines = SplitLines(text);
    std::size_t i = 0;
    while (i < lines.size()) {
      const Line& line = lines[i];
      const std::string& key = line.words[0];
      // Already past the keyword line, so the block parsers get i - 1 as their head line and
      // return the index of the first line they did not use.
      ++i;
      if (key == "title") {
        std::string title;
        for (std::size_t w = 1; w < line.words.size(); ++w) {
          // Words are joined by one space, so runs of spaces in the title shrink to one before its
          // length is checked.
          title += (w > 1 ? " " : "") + line.words[w];
        }
        if (title.empty() || title.size() > 20) Fail(line.number, "title must be 1..20 characters");
        song_.name = title;
      } else if (key == "speed") {
        Expect(line, 2);
        song_.speed =
            static_cast<std::uint8_t>(ParseNumber(line.words[1], 1, 15, line.number, "speed"));
      } else if (key == "volume") {
        Expect(line, 2);
        song_.globalVolume =
            static_cast<std::uint8_t>(ParseNumber(line.words[1], 0, 64, line.number, "volume"));
      } else if (key == "channels") {
        Expect(line, 1 + kStmChannels);
        channels_.assign(line.words.begin() + 1, line.words.end());
      } else if (key == "drum") {
        ParseDrum(line);
      } else if (key == "phrase") {
        i = ParsePhrase(lines, i - 1);
      } else if (key == "pattern") {
        i = ParsePattern(lines, i - 1);
      } else if (key == "order") {
        for (std::size_t w = 1; w < line.words.size(); ++w) {
          // Patterns must be defined above the order line. Several order lines add up to one list.
          auto found = patternIndex_.find(line.words[w]);
          if (found == patternIndex_.end()) {
            Fail(line.number,
                 "order names pattern \"" + line.words[w] + "\", which is not defined");
          }
          song_.orders.push_back(static_cast<std::uint8_t>(found->second));
        }
      } else {
        Fail(line.number, "\"" + key + "\" is not a score keyword");
      }
    }
    if (song_.name.empty()) Fail(lines.empty() ? 1 : lines.back().number, "the score has no title");
    if (song_.orders.empty())
      Fail(lines.empty() ? 1 : lines.back().number, "the score has no order");
    // The comparison is >=, so at least one order slot stays free.
    if (song_.orders.size() >= kStmOrderSlots) {
      Fail(lines.back().number, "more than 127 orders");
    }
    return song_;
  }

 private:
  // These words end a phrase and cut short a pattern, so a channel cannot bear one of them as its
  // name.
  static bool IsKeyword(const std::string& w) {
    static const char* const kKeywords[] = {"title", "speed",  "volume",  "channels",
                                            "drum",  "phrase", "pattern", "order"};
    return std::find(std::begin(kKeywords), std::end(kKeywords), w) != std::end(kKeywords);
  }

  static void Expect(const Line& line, std::size_t words) {
    if (line.words.size() != words) {
      Fail(line.number,
           "\"" + line.words[0] + "\" takes " + std::to_string(words - 1) + " value(s)");
    }
  }

  // Returns the index from 0; ToStm adds 1 for the number stored in the song.
  int FindInstrument(const std::string& name, int line) const {
    for (std::size_t i = 0; i < instruments_.size(); ++i) {
      if (instruments_[i].name == name) return static_cast<int>(i);
    }
    Fail(line, "there is no instrument \"" + name + "\"");
  }

  void ParseDrum(const Line& line) {
    Expect(line, 4);
    const std::string& letter = line.words[1];
    // A 'v' in a cell begins the volume, so it cannot also be a drum.
    if (letter.size() != 1 || !std::islower(static_cast<unsigned char>(letter[0])) ||
        letter == "v") {
      Fail(line.number,
           "a drum is named by one lower-case letter other than v, not \"" + letter + "\"");
    }
    const auto pitch = ParseNote(line.words[3]);
    // ParseNote reads only the first three characters, so the length check is what rejects "C-45".
    if (!pitch || line.words[3].size() != 3)
      Fail(line.number, "\"" + line.words[3] + "\" is not a note");
    // Naming the same letter again replaces the drum for later cells; phrases already read keep
    // the earlier pitch and instrument.
    drums_[letter[0]] = Drum{FindInstrument(line.words[2], line.number), *pitch};
  }

  // Reads cells from the lines after the head until a keyword or the end of the score, and returns
  // the index where it stopped.
  std::size_t ParsePhrase(const std::vector<Line>& lines, std::size_t at) {
    const Line& head = lines[at];
    if (head.words.size() != 2 && head.words.size() != 3) {
      Fail(head.number, "phrase takes a name and optionally an instrument");
    }
    const std::string& name = head.words[1];
    if (phrases_.count(name)) Fail(head.number, "phrase \"" + name + "\" is defined twice");
    Phrase phrase;
    phrase.line = head.number;
    if (head.words.size() == 3) phrase.instrument = FindInstrument(head.words[2], head.number);
    std::size_t i = at + 1;
    for (; i < lines.size() && !IsKeyword(lines[i].words[0]); ++i) {
      const std::string& first = lines[i].words[0];
      // Catches misspelt keywords such as "patern", which would otherwise be read as a drum cell
      // with letters left over. No valid cell consists of two or more lower-case letters and
      // nothing else.
      if (first.size() > 1 && std::all_of(first.begin(), first.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c));
          })) {
        Fail(lines[i].number, "\"" + first + "\" is not a score keyword");
      }
      for (const std::string& word : lines[i].words) ParseCell(word, phrase, lines[i].number);
    }
    if (phrase.cells.empty()) Fail(head.number, "phrase \"" + name + "\" has no cells");
    phrases_[name] = std::move(phrase);
    return i;
  }

  // Reads a cell in fixed order: note, drum, dot or cut, then volume, effect and repeat count.
  // Each part is removed from the front of rest, and whatever remains is a fault. "C-4v40D02*2"
  // gives pitch 48, volume 40, effect 4 with parameter 2, and two equal cells.
  void ParseCell(const std::string& word, Phrase& phrase, int line) {
    WrittenCell cell;
    std::string_view rest = word;
    // Throws through Fail, so the lines after a call to it may rely on the check, as
    // *phrase.instrument does.
    const auto bad = [&](const std::string& why) { Fail(line, "cell \"" + word + "\": " + why); };
    if (const auto pitch = ParseNote(rest)) {
      if (!phrase.instrument) bad("a note in a phrase without an instrument");
      cell.kind = CellKind::kNote;
      cell.pitch = *pitch;
      cell.instrument = *phrase.instrument;
      rest.remove_prefix(3);
    } else if (rest.starts_with("...") || rest.starts_with("---")) {
      // The three-character forms are tested before the single dot, which would leave two dots
      // over.
      rest.remove_prefix(3);
    } else if (rest.starts_with('.')) {
      rest.remove_prefix(1);
    } else if (rest.starts_with('^')) {
      cell.kind = CellKind::kCut;
      rest.remove_prefix(1);
    } else if (!rest.empty() && std::islower(static_cast<unsigned char>(rest[0])) &&
               rest[0] != 'v') {
      const auto drum = drums_.find(rest[0]);
      if (drum == drums_.end()) bad(std::string("drum '") + rest[0] + "' is not defined");
      cell.kind = CellKind::kDrum;
      cell.pitch = drum->second.pitch;
      cell.instrument = drum->second.instrument;
      rest.remove_prefix(1);
    } else {
      bad("it starts with neither a note, a drum, '.' nor '^'");
    }
    if (rest.starts_with('v')) {
      // n ends one past the last digit, with two digits at most: "v40" gives n = 3, and "v405"
      // leaves a "5" that is refused below.
      std::size_t n = 1;
      while (n < rest.size() && n < 3 && std::isdigit(static_cast<unsigned char>(rest[n]))) ++n;
      if (n == 1) bad("'v' wants a volume");
      const int volume = std::stoi(std::string(rest.substr(1, n - 1)));
      if (volume > 64) bad("volume above 64");
      cell.volume = static_cast<std::uint8_t>(volume);
      rest.remove_prefix(n);
    }
    if (!rest.empty() && rest[0] >= 'A' && rest[0] <= 'J') {
      if (rest.size() < 3 || HexDigit(rest[1]) < 0 || HexDigit(rest[2]) < 0) {
        bad("an effect letter wants two hex digits");
      }
      // A is effect 1 and J is 10; the two digits make one byte, so "2F" is 47.
      cell.effect = static_cast<std::uint8_t>(rest[0] - 'A' + 1);
      cell.param = static_cast<std::uint8_t>(HexDigit(rest[1]) * 16 + HexDigit(rest[2]));
      if (cell.effect == kFxSpeed && ((cell.param & 0x0F) != 0 || cell.param == 0)) {
        bad("speed goes in the high digit alone (A10..AF0)");
      }
      // A zero is allowed for break and jump; C00 is how a short pattern ends.
      if (cell.effect != kFxSpeed && cell.effect != kFxBreak && cell.effect != kFxJump &&
          cell.param == 0) {
        bad("effects carry no memory here, so a zero parameter does nothing");
      }
      rest.remove_prefix(3);
    }
    int repeat = 1;
    if (rest.starts_with('*')) {
      // Takes all of the remaining text as the number, so the repeat count must come last.
      repeat = ParseNumber(std::string(rest.substr(1)), 1, kStmRows, line, "repeat count");
      rest = {};
    }
    if (!rest.empty()) bad("\"" + std::string(rest) + "\" is left over");
    phrase.cells.insert(phrase.cells.end(), static_cast<std::size_t>(repeat), cell);
  }

  // Appends one pattern-line reference (name, name+N, name-N, each with *N).
  void AppendRef(const std::string& ref, std::vector<WrittenCell>& track, int line) const {
    // The repeat count is cut off before the transposition is looked for, so "lead-12*2" gives 2
    // repeats, -12 semitones and the name "lead". A phrase with '*', '+' or '-' in its name could
    // not be reached from here.
    std::string name = ref;
    int repeat = 1;
    int transpose = 0;
    if (const auto star = name.find('*'); star != std::string::npos) {
      repeat = ParseNumber(name.substr(star + 1), 1, kStmRows, line, "repeat count");
      name.resize(star);
    }
    if (const auto sign = name.find_first_of("+-"); sign != std::string::npos) {
      transpose = ParseNumber(name.substr(sign + 1), 0, 48, line, "transposition");
      if (name[sign] == '-') transpose = -transpose;
      name.resize(sign);
    }
    const auto found = phrases_.find(name);
    if (found == phrases_.end()) Fail(line, "phrase \"" + name + "\" is not defined");
    for (int r = 0; r < repeat; ++r) {
      // Each cell is a copy, so transposing leaves the stored phrase as it was for the next use.
      // The shifted pitch is not checked until ToStm.
      for (WrittenCell cell : found->second.cells) {
        if (cell.kind == CellKind::kNote) cell.pitch += transpose;
        track.push_back(cell);
      }
    }
  }

  StmCell ToStm(const WrittenCell& w, int line, const std::string& channel, std::size_t row) const {
    StmCell c;
    c.volume = w.volume;
    c.effect = w.effect;
    c.param = w.param;
    if (w.kind == CellKind::kCut) c.note = kNoteCut;
    if (w.kind == CellKind::kNote || w.kind == CellKind::kDrum) {
      const ScoreInstrument& ins = instruments_[static_cast<std::size_t>(w.instrument)];
      // A written C-4 is 48; with an offset of -2 it becomes 24, which is octave 2, semitone 0,
      // stored as 0x20.
      const int pitch = w.pitch + 12 * ins.octaveOffset;
      // Six octaves fit, 0..71. The check must come before the packing, which would garble a
      // negative pitch.
      if (pitch < 0 || pitch >= 6 * 12) {
        Fail(line, "channel " + channel + " row " + std::to_string(row) +
                       ": the note is out of the range of instrument \"" + ins.name + "\"");
      }
      c.note = static_cast<std::uint8_t>((pitch / 12) << 4 | pitch % 12);
      c.instrument = static_cast<std::uint8_t>(w.instrument + 1);
    }
    return c;
  }

  // Expects one line for each channel right after the head, in the order of the channels line, and
  // adds the pattern to the song only once all checks have passed.
  std::size_t ParsePattern(const std::vector<Line>& lines, std::size_t at) {
    const Line& head = lines[at];
    Expect(head, 2);
    const std::string& name = head.words[1];
    if (channels_.empty()) Fail(head.number, "a pattern before the channels line");
    if (patternIndex_.count(name)) Fail(head.number, "pattern \"" + name + "\" is defined twice");
    if (song_.patterns.size() >= kStmMaxPatterns) Fail(head.number, "more than 64 patterns");

    std::vector<std::vector<WrittenCell>> tracks(kStmChannels);
    std::vector<bool> silent(kStmChannels, false);
    std::size_t i = at + 1;
    // Both counters move together, so the line of channel ch is lines[at + 1 + ch]; the conversion
    // below relies on this for its messages.
    for (int ch = 0; ch < kStmChannels; ++ch, ++i) {
      if (i >= lines.size() || IsKeyword(lines[i].words[0])) {
        Fail(head.number, "pattern \"" + name + "\" needs a line for channel " + channels_[ch]);
      }
      const Line& line = lines[i];
      if (line.words[0] != channels_[ch]) {
        Fail(line.number,
             "expected the line of channel " + channels_[ch] + ", found \"" + line.words[0] + "\"");
      }
      if (line.words.size() == 2 && line.words[1] == "_") {
        // A silent channel keeps an empty track, is left out of the row checks and adds nothing to
        // the pattern.
        silent[ch] = true;
        continue;
      }
      if (line.words.size() < 2) Fail(line.number, "channel " + channels_[ch] + " lists nothing");
      for (std::size_t w = 1; w < line.words.size(); ++w)
        AppendRef(line.words[w], tracks[ch], line.number);
    }

    // Unset until the first channel that is not silent gives the length; the others must then
    // match it.
    std::optional<std::size_t> rows;
    for (int ch = 0; ch < kStmChannels; ++ch) {
      if (silent[ch]) continue;
      if (rows && *rows != tracks[ch].size()) {
        Fail(head.number, "pattern \"" + name + "\": channel " + channels_[ch] + " has " +
                              std::to_string(tracks[ch].size()) + " rows, others " +
                              std::to_string(*rows));
      }
      rows = tracks[ch].size();
    }
    if (!rows) Fail(head.number, "pattern \"" + name + "\" is silent in every channel");
    if (*rows > kStmRows) {
      Fail(head.number,
           "pattern \"" + name + "\" has " + std::to_string(*rows) + " rows (64 at most)");
    }
    if (*rows < kStmRows) {
      bool breaks = false;
      for (int ch = 0; ch < kStmChannels; ++ch) {
        // The last row exists: a track that is not silent has at least one phrase, and a phrase
        // has at least one cell. One breaking channel is enough.
        if (!silent[ch] && tracks[ch][*rows - 1].effect == kFxBreak) breaks = true;
      }
      if (!breaks) {
        Fail(head.number, "pattern \"" + name + "\" has " + std::to_string(*rows) +
                              " rows but its last row does not break (C00)");
      }
    }

    // Rows after the break and silent channels keep the cells this starts with.
    StmPattern pattern{};
    for (int ch = 0; ch < kStmChannels; ++ch) {
      for (std::size_t r = 0; r < tracks[ch].size(); ++r) {
        pattern[r][static_cast<std::size_t>(ch)] =
            ToStm(tracks[ch][r], lines[at + 1 + ch].number, channels_[ch], r);
      }
    }
    // The index is taken before the push, so the first pattern is 0.
    patternIndex_[name] = static_cast<int>(song_.patterns.size());
    song_.patterns.push_back(pattern);
    return i;
  }

  const std::vector<ScoreInstrument>& instruments_;
  StmSong song_;
  std::vector<std::string> channels_;
  std::map<char, Drum> drums_;
  std::map<std::string, Phrase> phrases_;
  std::map<std::string, int> patternIndex_;
};

}  // namespace

StmSong ParseScore(const ScoreSource& source, const std::vector<ScoreInstrument>& instruments) {
  try {
    return ScoreParser(instruments).Parse(source.text);
  } catch (const ScoreError& e) {
    throw std::runtime_error(std::string(source.file) + ":" +
                             std::to_string(source.firstLine + e.line - 1) + ": " + e.what);
  }
}

}  // namespace tar::music
