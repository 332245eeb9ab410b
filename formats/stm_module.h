// The Scream Tracker 2 module as the show stores it: the sizes of its parts,
// the header bytes that mark it, and what the player checks before handing a
// module to the mixer (the header, and that the area holds every pattern and
// sample the header names). The music writer in tools/ writes to the same
// sizes and marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/layout.h"

namespace tar::formats {

inline constexpr std::size_t kStmHeaderBytes = 48;
inline constexpr std::size_t kStmInstruments = 31;
inline constexpr std::size_t kStmInstrumentBytes = 32;
inline constexpr std::size_t kStmOrderBytes = 128;
inline constexpr std::size_t kStmPatternBytes = 1024;
// Header bytes 28 and 29: the end-of-text mark behind the tracker name, and
// the file type of a module (1 would be a song without samples).
inline constexpr std::uint8_t kStmEndOfText = 0x1A;
inline constexpr std::uint8_t kStmTypeModule = 2;
inline constexpr std::uint8_t kStmMaxPatterns = 64;
inline constexpr std::size_t kStmPatternsOffset =
    kStmHeaderBytes + kStmInstruments * kStmInstrumentBytes + kStmOrderBytes;

// The most module bytes the reader puts into the module area.
inline constexpr std::size_t kStmLargestModule = formats::layout::kModuleMaxBytes;

// TooLong: the header names patterns or samples beyond kStmLargestModule.
enum class StmCheck { Ok, Missing, NotAModule, CutShort, TooLong };

struct StmInfo {
  StmCheck check = StmCheck::Missing;
  std::uint8_t tempo = 0;  // header tempo byte: speed in the high nibble
  std::uint8_t patterns = 0;
  std::size_t bytesNeeded = 0;  // end of the last pattern or sample
};

StmInfo CheckStmModule(const std::uint8_t* data, std::size_t bytes);

// Describes a failed check for a message ("is not a module" ...).
std::string DescribeStmCheck(StmCheck check);

// The format's own tracker ticks at 23863 / 477 Hz (about 50.03 Hz) for a
// tempo byte whose low nibble is 0, where a mixer running at 125 BPM ticks
// at exactly 50 Hz.
inline constexpr double kStmTickHz = 23863.0 / 477.0;

}  // namespace tar::formats
