#include "platform/internal/sound_hardware/band_limited_step.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tar::platform::sound {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCutoffHz = 22000.0;
constexpr double kKaiserBeta = 10.0;

// Modified Bessel function of the first kind, order 0 (its power series).
double besselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 64 && term > 1e-17 * sum; ++k) {
    const double half = x / (2.0 * k);
    term *= half * half;
    sum += term;
  }
  return sum;
}

// The low-pass's impulse response at t samples from its centre.
double impulse(double t) {
  constexpr double w = StepTable::kHalfWidth;
  if (std::fabs(t) >= w) return 0.0;
  const double fc = kCutoffHz / kAudioRateHz;  // cycles per sample
  const double sinc = t == 0.0 ? 2.0 * fc : std::sin(2.0 * kPi * fc * t) / (kPi * t);
  const double r = t / w;
  return sinc * besselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / besselI0(kKaiserBeta);
}

}  // namespace

const StepTable& StepTable::get() {
  static const StepTable table;
  return table;
}

StepTable::StepTable() {
  // The step response on a grid of kPhases points a sample, from -kHalfWidth
  // to +kHalfWidth, by Simpson's rule over each interval; scaled to end at 1.
  constexpr int kPoints = kTaps * kPhases;
  constexpr double dt = 1.0 / kPhases;
  std::vector<double> step(kPoints + 1, 0.0);
  for (int m = 0; m < kPoints; ++m) {
    const double a = -kHalfWidth + m * dt;
    step[m + 1] = step[m] + dt / 6.0 * (impulse(a) + 4.0 * impulse(a + dt / 2.0) + impulse(a + dt));
  }
  const double end = step[kPoints];
  // Sample j - kHalfWidth + 1 lies j + 1 - p / kPhases samples after the
  // response's start.
  for (int p = 0; p <= kPhases; ++p) {
    for (int j = 0; j < kTaps; ++j) {
      rise_[p][j] = static_cast<float>(step[(j + 1) * kPhases - p] / end);
    }
  }
}

void StepTable::addStep(float* out, float delta, double fraction) const {
  const double position = fraction * kPhases;
  const int p = std::min(static_cast<int>(position), kPhases - 1);
  const auto a = static_cast<float>(position - p);
  const float* r0 = rise_[p].data();
  const float* r1 = rise_[p + 1].data();
  const float d0 = delta * (1.0f - a), d1 = delta * a;
  // Four at a time, which compilers turn into one vector operation.
  static_assert(kTaps % 4 == 0);
  for (int j = 0; j < kTaps; j += 4) {
    const float v0 = d0 * r0[j] + d1 * r1[j];
    const float v1 = d0 * r0[j + 1] + d1 * r1[j + 1];
    const float v2 = d0 * r0[j + 2] + d1 * r1[j + 2];
    const float v3 = d0 * r0[j + 3] + d1 * r1[j + 3];
    out[j] += v0;
    out[j + 1] += v1;
    out[j + 2] += v2;
    out[j + 3] += v3;
  }
}

}  // namespace tar::platform::sound
