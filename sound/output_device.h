// Choosing where the music goes and at what mixing rate: the device stored
// in intro.cfg (asked for on the first run), the parallel-port bases from the
// BIOS, and the machine's measured speed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sound/music_state.h"
#include "sound/speed.h"

namespace tar::platform {
class Bios;
class Dos;
class Machine;
}  // namespace tar::platform

namespace tar::sound {

inline constexpr char kConfigFileName[] = "intro.cfg";
inline constexpr std::uint8_t kConfigAttributes = 0x20;  // archive
inline constexpr std::uint8_t kHighestDevice = 4;
// Exit status after "File create error.".
inline constexpr std::uint8_t kFileCreateErrorStatus = 36;

inline constexpr char kDevicePrompt[] =
    " Please select output device:\r\n\n"
    "0> No music  1> D/A on LPT1  2> D/A on LPT2  3> SoundBlaster at 220h\r\n\n"
    "Choose: $";
inline constexpr char kFileCreateError[] = "File create error.$";

// OutputPort by OutputDevice; entries 1 and 2 come from the BIOS each run.
using DevicePortTable = std::array<std::uint16_t, 5>;
inline constexpr DevicePortTable kDevicePortTable{kNoMusicPort, 0x0000, 0x0000,
                                                  kSoundBlasterMusicPort, kSpeakerMusicPort};

// Waits for a digit key 0..highest (others are neither echoed nor kept),
// echoes it and returns its value.
std::uint8_t ReadDeviceKey(platform::Bios& bios, platform::Dos& dos, std::uint8_t highest);

// Entries 1 and 2 from the BIOS data area words at 0040:0008 and 0040:000A.
void ReadParallelPortBases(platform::Machine& machine, DevicePortTable& table);

// Reads the stored device from `fileName` and sets OutputPort, MixingRate
// and the flags. A byte above 4, or a file that cannot be opened, is told on
// standard error (the console) and means no music; the file stays as it is. A `fixedSpeedCount`
// (for tests and fuzzing that are not about the speed) stands in for the
// measurement and its polling.
void ReadDeviceConfig(platform::Machine& machine, const std::string& fileName,
                      const DevicePortTable& table, MusicState& state,
                      std::optional<std::uint16_t> fixedSpeedCount = std::nullopt);

// The whole choice, once per run before the show starts; may prompt, and
// ends the program when intro.cfg can neither be created nor found.
void SelectOutputDevice(platform::Machine& machine, MusicState& state,
                        std::optional<std::uint16_t> fixedSpeedCount = std::nullopt);

}  // namespace tar::sound
