// The program's entry: start-up, then the show, which ends the process.
#pragma once

#include <cstdint>

#include "sound/output_device.h"

namespace tar::platform {
class Machine;
}
namespace tar::sound {
class PlayerDriver;
}

namespace tar::show {

class ShowProbe;

// Status the process ends with when conventional memory is short.
inline constexpr std::uint8_t kMemoryFailureStatus = 1;

// Memory blocks, in paragraphs, in the order they are requested.
inline constexpr std::uint16_t kProgramParagraphs = 4000;
inline constexpr std::uint16_t kBackgroundParagraphs = 4000;
inline constexpr std::uint16_t kStashAParagraphs = 1500;
inline constexpr std::uint16_t kStashBParagraphs = 2000;
inline constexpr std::uint16_t kPlayerBlockParagraphs = 14000;

// The file in the current folder that keeps the sound output choice.
inline constexpr const char* kDeviceChoiceFile = sound::kConfigFileName;

inline constexpr char kMemoryMessage[] =
    "Sorry, there is not enough memory to execute Tarmelion.\x0A\x0D"
    "Please, remove some TSR drivers!$";

// Runs the program on `machine` until it ends: always by platform::ProcessExit
// (status 0 after the finale). The music goes to `player`, or to the module
// player of sound/ when none is given. `probe`, when given, is attached to
// the show's state while the program runs (show_probe.h).
[[noreturn]] void RunProgram(platform::Machine& machine, sound::PlayerDriver* player = nullptr,
                             ShowProbe* probe = nullptr);

}  // namespace tar::show
