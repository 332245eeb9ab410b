/*
 * Rates the machine by counting polls of the BIOS tick byte, then sorts the count into a class.
 */
#include "sound/speed.h"

#include "platform/bios.h"

namespace tar::sound {

std::uint8_t SpeedClassOf(std::uint16_t speedCount) {
  if (speedCount < 20) return 0;
  if (speedCount < 33) return 1;
  if (speedCount < 44) return 2;
  if (speedCount < 60) return 3;
  return 4;
}

std::uint16_t MeasureSpeed(platform::Bios& bios) {
  const std::uint8_t t = bios.pollTickLow();
  const auto start = static_cast<std::uint8_t>(t + 1);
  // Counting starts on a fresh tick; both marks wrap like the tick byte, so 253 gives 254 and 3.
  const auto end = static_cast<std::uint8_t>(t + 6);
  while (bios.pollTickLow() != start) {
  }
  std::uint8_t polls = 0;
  std::uint16_t units = 0;
  while (bios.pollTickLow() != end) {
    // A unit is 256 polls; when units itself wraps to 0 the loop gives up and the result is 0.
    if (++polls == 0 && ++units == 0) break;
  }
  return static_cast<std::uint16_t>(units / 32);
}

}  // namespace tar::sound
