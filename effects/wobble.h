// The wobbling logo of the opening: the logo drawn row by row, each row pushed
// sideways by a sine wave whose strength dies away.
#pragma once

#include <cstdint>

#include "resources/types.h"

namespace tar::display {
class Display;
}

namespace tar::effects {

struct WobbleState {
  std::int16_t WobblePhase = 0;       // SineTable offset, 0..359
  std::int16_t WobbleAmplitude = 40;  // counts down to 0 during the opening
};

// The sideways shift of one row: the product taken as a signed 16-bit value,
// shifted right arithmetically by 7. Positive moves right.
constexpr int WobbleShift(std::int16_t amplitude, std::int16_t sine) {
  const auto product = static_cast<std::int16_t>(amplitude * sine);
  return product >> 7;
}

// Draws the 200 rows of `background` into `page`, each shifted by its wave.
// The columns a shift uncovers keep what the page held.
void DrawWobbleRows(const std::uint8_t* background, std::uint8_t* page,
                    const resources::SineTable& sine, const WobbleState& wobble);

// One frame of the opening: the rows into the DrawPage, then FlipPages.
void DrawWobbleFrame(display::Display& display, const resources::SineTable& sine,
                     const WobbleState& wobble);

}  // namespace tar::effects
