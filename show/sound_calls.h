// The two start-up calls into sound/: the output device choice and the
// module player itself.
#pragma once

#include <cstdint>
#include <memory>

#include "sound/music_state.h"
#include "sound/player_driver.h"

namespace tar::platform {
class Machine;
}

namespace tar::show {

void SelectOutputDevice(platform::Machine& machine, sound::MusicState& music);
std::unique_ptr<sound::PlayerDriver> MakeModulePlayer(platform::Machine& machine,
                                                      std::uint8_t* playerBlock);

}  // namespace tar::show
