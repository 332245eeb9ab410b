#include "effects/wobble.h"

#include <cstring>

#include "display/display.h"

namespace tar::effects {

void DrawWobbleRows(const std::uint8_t* background, std::uint8_t* page,
                    const resources::SineTable& sine, const WobbleState& wobble) {
  using display::kPageHeight;
  using display::kPageWidth;
  for (int row = 0; row < kPageHeight; ++row) {
    // A phase outside 0..359 never comes from the timeline; fold it anyway so
    // the table is never read outside.
    int k = (row + wobble.WobblePhase) % 360;
    if (k < 0) k += 360;
    const int shift = WobbleShift(wobble.WobbleAmplitude, sine[k]);
    const std::uint8_t* from = background + row * kPageWidth;
    std::uint8_t* to = page + row * kPageWidth;
    // |shift| <= 256, so a part of every row is always copied.
    if (shift >= 0) {
      std::memcpy(to + shift, from, kPageWidth - shift);
    } else {
      std::memcpy(to, from - shift, kPageWidth + shift);
    }
  }
}

void DrawWobbleFrame(display::Display& display, const resources::SineTable& sine,
                     const WobbleState& wobble) {
  DrawWobbleRows(display.state().BackgroundBuffer, display.DrawPage(), sine, wobble);
  display.FlipPages();
}

}  // namespace tar::effects
