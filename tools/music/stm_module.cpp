/*
 * Turns a song in memory into the bytes of a module file, in two passes. The first checks the song
 * and works out where each sample will lie, so a song that breaks a limit throws before a byte is
 * written. The second appends the sections front to back. The instrument records point forward to
 * sample data not yet written, so the sizes used for the offsets must match what the second pass
 * really emits.
 */
#include "tools/music/stm_module.h"

#include <stdexcept>

namespace tar::music {
namespace {

constexpr std::size_t kHeaderBytes = formats::kStmHeaderBytes;
constexpr std::size_t kInstrumentBytes = formats::kStmInstrumentBytes;
constexpr std::size_t kPatternBytes = formats::kStmPatternBytes;
// Four bytes a cell: 64 rows x 4 channels x 4 = 1024 bytes a pattern. The sample offsets rest on
// this size, so the build stops if the cell layout and the format's constant drift apart.
static_assert(kPatternBytes == kStmRows * kStmChannels * 4);

[[noreturn]] void Fail(const std::string& what) {
  throw std::invalid_argument("STM module: " + what);
}

// Appends to a vector it only refers to and keeps no position of its own, so the caller may also
// grow the vector directly between calls.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Byte(std::uint8_t b) { out_.push_back(b); }
  // Low byte first: 8363 is 0x20AB and goes out as AB 20.
  void Word(std::uint16_t w) {
    Byte(static_cast<std::uint8_t>(w & 0xFF));
    Byte(static_cast<std::uint8_t>(w >> 8));
  }
  // Writes exactly `width` bytes: a short string is filled up with zeros, a full one gets no
  // terminator, and a longer one would be cut silently, which is why names go through CheckName
  // first.
  void Text(const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
      Byte(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
  }
  void Zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }

 private:
  std::vector<std::uint8_t>& out_;
};

void CheckName(const std::string& name, std::size_t width, const std::string& what) {
  if (name.size() > width) {
    Fail(what + " \"" + name + "\" is longer than " + std::to_string(width) + " characters");
  }
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      Fail(what + " \"" + name + "\" holds a character that is not printable ASCII");
    }
  }
}

void CheckSample(const StmSample& s, std::size_t index) {
  const std::string what = "instrument " + std::to_string(index + 1) + " (" + s.name + ")";
  CheckName(s.name, 12, "instrument name");
  // The upper bound is what the record's 16-bit length field can hold; WriteStm narrows the size
  // to that type without another test.
  if (s.data.size() < 2 || s.data.size() > 0xFFFF) {
    Fail(what + " has " + std::to_string(s.data.size()) + " sample bytes (2..65535 allowed)");
  }
  if (s.volume == 0 || s.volume > 64) {
    Fail(what + " has volume " + std::to_string(s.volume) + " (1..64 allowed)");
  }
  if (s.c2Speed == 0) Fail(what + " has a C speed of 0");
  // The end is exclusive, so it may equal the data size. Without a loop, loopStart is not looked
  // at here and is written as 0.
  if (s.loopEnd != kStmNoLoop && (s.loopEnd > s.data.size() || s.loopStart >= s.loopEnd)) {
    Fail(what + " has a loop " + std::to_string(s.loopStart) + ".." + std::to_string(s.loopEnd) +
         " outside its " + std::to_string(s.data.size()) + " bytes");
  }
}

void CheckCell(const StmCell& c, std::size_t samples, const std::string& where) {
  // The two markers, 0xFE and 0xFF, are let through first because they would fail the range test.
  // The highest note is 0x5B, octave 5 and semitone 11.
  if (c.note != kNoteNone && c.note != kNoteCut && ((c.note >> 4) > 5 || (c.note & 0x0F) > 11)) {
    Fail(where + ": note byte " + std::to_string(c.note) + " is not a note");
  }
  if (c.instrument > samples) {
    Fail(where + ": instrument " + std::to_string(c.instrument) + " does not exist");
  }
  if (c.volume > 64 && c.volume != kVolumeNone) {
    Fail(where + ": volume " + std::to_string(c.volume) + " is above 64");
  }
  if (c.effect > kFxArpeggio) {
    Fail(where + ": effect " + std::to_string(c.effect) + " is not an STM effect");
  }
  if (c.effect == kFxSpeed && ((c.param & 0x0F) != 0 || c.param == 0)) {
    // Players disagree on the tempo factor in the low nibble; only the
    // speed in the high nibble plays the same everywhere.
    Fail(where + ": set-speed parameter must be 0x10..0xF0 with a low nibble of 0");
  }
}

}  // namespace

std::vector<std::uint8_t> WriteStm(const StmSong& song) {
  CheckName(song.name, 20, "song name");
  if (song.speed == 0 || song.speed > 15) Fail("speed must be 1..15");
  if (song.globalVolume > 64) Fail("global volume must be 0..64");
  if (song.samples.size() > kStmInstruments) Fail("more than 31 instruments");
  if (song.patterns.empty() || song.patterns.size() > kStmMaxPatterns) {
    Fail("needs 1..64 patterns, has " + std::to_string(song.patterns.size()));
  }
  // At least one slot must stay free, so that the filled-up list in the file always ends with an
  // end marker.
  if (song.orders.empty() || song.orders.size() >= kStmOrderSlots) {
    Fail("needs 1..127 orders, has " + std::to_string(song.orders.size()));
  }
  for (std::size_t i = 0; i < song.samples.size(); ++i) CheckSample(song.samples[i], i);
  for (std::uint8_t o : song.orders) {
    if (o >= song.patterns.size()) {
      Fail("order list names pattern " + std::to_string(o) + " of " +
           std::to_string(song.patterns.size()));
    }
  }
  // The limit of 31 samples has been checked by now, so an instrument number that passes CheckCell
  // also fits the cell's five bits. Messages count patterns and rows from 0 but channels from 1.
  for (std::size_t p = 0; p < song.patterns.size(); ++p) {
    for (int r = 0; r < kStmRows; ++r) {
      for (int ch = 0; ch < kStmChannels; ++ch) {
        CheckCell(song.patterns[p][r][ch], song.samples.size(),
                  "pattern " + std::to_string(p) + " row " + std::to_string(r) + " channel " +
                      std::to_string(ch + 1));
      }
    }
  }

  // Where each sample's data goes: after the patterns, on paragraph bounds.
  std::size_t offset = kHeaderBytes + kStmInstruments * kInstrumentBytes + kStmOrderSlots +
                       song.patterns.size() * kPatternBytes;
  std::vector<std::size_t> sampleOffsets;
  for (const StmSample& s : song.samples) {
    // Records store the offset divided by 16, so each start is rounded up. After a 100-byte
    // sample, the next one begins 112 bytes further on.
    offset = (offset + 15) / 16 * 16;
    sampleOffsets.push_back(offset);
    offset += s.data.size();
  }
  if (offset > 16 * 0xFFFFu) Fail("too large for 16-bit paragraph pointers");

  std::vector<std::uint8_t> out;
  // The 16 spare bytes cover the padding at the end, at most 15, so the vector need not reallocate
  // while it is filled.
  out.reserve(offset + 16);
  ByteWriter w(out);
  w.Text(song.name, 20);
  w.Text("!Scream!", 8);
  w.Byte(formats::kStmEndOfText);
  w.Byte(formats::kStmTypeModule);  // the samples are inside
  w.Byte(2);
  w.Byte(21);
  // The speed sits in the high nibble, as in a set-speed cell: speed 6 becomes 0x60.
  w.Byte(static_cast<std::uint8_t>(song.speed << 4));
  w.Byte(static_cast<std::uint8_t>(song.patterns.size()));
  w.Byte(song.globalVolume);
  w.Zeros(13);

  // All the record slots are written, used or not, since the order list follows at a fixed place.
  // Both branches must emit 32 bytes.
  for (std::size_t i = 0; i < kStmInstruments; ++i) {
    if (i < song.samples.size()) {
      const StmSample& s = song.samples[i];
      const auto length = static_cast<std::uint16_t>(s.data.size());
      w.Text(s.name, 12);
      w.Byte(0);
      w.Byte(0);
      w.Word(static_cast<std::uint16_t>(sampleOffsets[i] / 16));
      w.Word(length);
      w.Word(s.loopEnd == kStmNoLoop ? 0 : s.loopStart);
      w.Word(s.loopEnd);
      w.Byte(s.volume);
      w.Byte(0);
      w.Word(s.c2Speed);
      w.Zeros(4);
      // The length again in 16-byte units, rounded up: 100 bytes give 7. The sum is done in int,
      // so 65535 + 15 does not wrap.
      w.Word(static_cast<std::uint16_t>((length + 15) / 16));
    } else {
      w.Zeros(16);
      w.Word(0);  // length
      w.Word(0);  // loop start
      w.Word(kStmNoLoop);
      w.Byte(0);
      w.Byte(0);
      w.Word(kStmDefaultC2Speed);
      w.Zeros(6);
    }
  }

  for (std::size_t i = 0; i < kStmOrderSlots; ++i) {
    // Pattern indexes stay below 64, so none can be mistaken for the end marker 99.
    w.Byte(i < song.orders.size() ? song.orders[i] : kStmOrderEnd);
  }

  for (const StmPattern& pattern : song.patterns) {
    for (const auto& row : pattern) {
      for (const StmCell& c : row) {
        w.Byte(c.note);
        // The volume is split: its low three bits go here under the instrument, the rest into the
        // next byte above the effect. Instrument 3, volume 46, effect 8 gives 0x1E, 0x58.
        // kVolumeNone, 65, survives the split too, as 1 and 8.
        w.Byte(static_cast<std::uint8_t>(c.instrument << 3 | (c.volume & 0x07)));
        w.Byte(static_cast<std::uint8_t>((c.volume >> 3) << 4 | c.effect));
        w.Byte(c.param);
      }
    }
  }

  for (std::size_t i = 0; i < song.samples.size(); ++i) {
    // Fills the gap up to the offset already stored in the record. This only pads, and never cuts,
    // as long as everything before it has its computed size.
    out.resize(sampleOffsets[i], 0);
    for (std::int8_t v : song.samples[i].data) out.push_back(static_cast<std::uint8_t>(v));
  }
  // Completes the last 16-byte unit, so the file really holds the rounded-up length its record
  // gives.
  out.resize((out.size() + 15) / 16 * 16, 0);
  return out;
}

}  // namespace tar::music
