// The machine's speed: how often a tight loop polls the BIOS tick counter
// during five timer ticks, in units of 8192 polls.
#pragma once

#include <cstdint>

namespace tar::platform {
class Bios;
}

namespace tar::sound {

// 0 when 16,777,216 polls pass without the fifth tick.
std::uint16_t MeasureSpeed(platform::Bios& bios);

}  // namespace tar::sound
