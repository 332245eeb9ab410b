// The machine's speed: how often a tight loop polls the BIOS tick counter
// during five timer ticks, in units of 8192 polls.
#pragma once

#include <array>
#include <cstdint>

namespace tar::platform {
class Bios;
}

namespace tar::sound {

// Mixing rate in hundreds of Hz by speed class.
inline constexpr std::array<std::uint8_t, 5> kRateTable{0, 70, 90, 120, 150};

// Speed count 0..19: class 0 (no music), 20..32: 1, 33..43: 2, 44..59: 3,
// 60 and more: 4.
std::uint8_t SpeedClassOf(std::uint16_t speedCount);

// 0 when 16,777,216 polls pass without the fifth tick.
std::uint16_t MeasureSpeed(platform::Bios& bios);

}  // namespace tar::sound
