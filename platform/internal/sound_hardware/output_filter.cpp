/*
 * Runs one device's level samples through gain, two low-passes and a high-pass, carrying the four
 * filter states from block to block.
 */
#include "platform/internal/sound_hardware/output_filter.h"

#include <cmath>

namespace tar::platform::sound {

const FilterCoefficients& filterFor(SoundDevice device) {
  for (const auto& f : kOutputFilters) {
    if (f.device == device) return f;
  }
  // A device without an entry gets the first stage, the parallel DAC's.
  return kOutputFilters.front();
}

void OutputFilter::process(std::span<float> samples, bool filtered) {
  float low1 = low1_, low2 = low2_, highIn = highIn_, highOut = highOut_;
  for (float& s : samples) {
    const float x = s * c_.gain;
    low1 += c_.lowPassA1 * (x - low1);
    low2 += c_.lowPassA2 * (low1 - low2);
    highOut = c_.highPassP * (highOut + low2 - highIn);
    // Stored only now, because the line above still needs the previous input.
    highIn = low2;
    s = filtered ? highOut : x;
  }
  // Keep the decaying states out of the denormal range.
  for (float* v : {&low1, &low2, &highIn, &highOut}) {
    if (std::fabs(*v) < 1e-20f) *v = 0.0f;
  }
  low1_ = low1;
  low2_ = low2;
  highIn_ = highIn;
  highOut_ = highOut;
}

}  // namespace tar::platform::sound
