// A four-channel Scream Tracker 2 module (format version 2.21) held in memory,
// and its writer. The writer checks every limit the format and its players
// rely on and throws std::invalid_argument naming the first one broken.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/stm_module.h"

namespace tar::music {

inline constexpr int kStmChannels = 4;
inline constexpr int kStmRows = 64;
inline constexpr int kStmMaxPatterns = formats::kStmMaxPatterns;
inline constexpr int kStmInstruments = static_cast<int>(formats::kStmInstruments);
inline constexpr int kStmOrderSlots = static_cast<int>(formats::kStmOrderBytes);
inline constexpr std::uint8_t kStmOrderEnd = 99;
inline constexpr std::uint16_t kStmNoLoop = 0xFFFF;
inline constexpr std::uint16_t kStmDefaultC2Speed = 8363;

// Note byte: octave << 4 | semitone, octaves 0..5.
inline constexpr std::uint8_t kNoteNone = 0xFF;
inline constexpr std::uint8_t kNoteCut = 0xFE;
inline constexpr std::uint8_t kVolumeNone = 65;

enum StmEffect : std::uint8_t {
  kFxNone = 0,
  kFxSpeed = 1,           // A: speed in the high nibble
  kFxJump = 2,            // B: jump to order
  kFxBreak = 3,           // C: break to the next order
  kFxVolumeSlide = 4,     // D: x up, y down (y wins)
  kFxSlideDown = 5,       // E
  kFxSlideUp = 6,         // F
  kFxTonePortamento = 7,  // G
  kFxVibrato = 8,         // H: speed x, depth y
  kFxTremor = 9,          // I
  kFxArpeggio = 10,       // J: +x, +y semitones
};

struct StmCell {
  std::uint8_t note = kNoteNone;
  std::uint8_t instrument = 0;        // 1..31, 0 for none
  std::uint8_t volume = kVolumeNone;  // 0..64, kVolumeNone for none
  std::uint8_t effect = kFxNone;
  std::uint8_t param = 0;

  bool operator==(const StmCell&) const = default;
};

// rows[row][channel]
using StmPattern = std::array<std::array<StmCell, kStmChannels>, kStmRows>;

struct StmSample {
  std::string name;               // up to 12 characters
  std::vector<std::int8_t> data;  // up to 65,535 bytes
  std::uint16_t loopStart = 0;
  std::uint16_t loopEnd = kStmNoLoop;  // exclusive; kStmNoLoop for none
  std::uint8_t volume = 64;            // 1..64
  std::uint16_t c2Speed = kStmDefaultC2Speed;
};

struct StmSong {
  std::string name;                // up to 20 characters
  std::uint8_t speed = 6;          // ticks per row, 1..15
  std::uint8_t globalVolume = 64;  // 0..64
  std::vector<StmSample> samples;  // instruments 1.. in order, at most 31
  std::vector<StmPattern> patterns;
  std::vector<std::uint8_t> orders;  // at most 127, each a pattern index
};

// The file's bytes: header, 31 instrument records, order list, patterns,
// then each sample's data on a 16-byte boundary.
std::vector<std::uint8_t> WriteStm(const StmSong& song);

}  // namespace tar::music
