// The fades and flashes: each visible step is one full palette write, so
// each costs one display refresh.
#include <algorithm>

#include "display/display.h"

namespace tar::display {

namespace {
constexpr int kMaxLevel = 63;
constexpr int kFlashSteps = 16;
constexpr int kFlashStep = 4;
constexpr int kFadeToBlackSteps = 64;
// Red component of entry 255: the opening fade's progress counter.
constexpr int kProgressComponent = 255 * 3;

// Raises by one every component whose target is at least `threshold` and
// which is still below its target.
void RaiseTowards(Palette& current, const Palette& target, int threshold) {
  for (std::size_t k = 0; k < current.size(); ++k) {
    if (target[k] >= threshold && current[k] < target[k]) ++current[k];
  }
}
}  // namespace

void Display::FadeToBlack() {
  for (int step = 0; step < kFadeToBlackSteps; ++step) {
    bool changed = false;
    for (std::uint8_t& c : state_.CurrentPalette) {
      if (c != 0) {
        --c;
        changed = true;
      }
    }
    WritePalette();
    if (!changed) return;
  }
}

void Display::FlashToWhite() {
  --state_.TextCycleEnable;
  state_.SavedPalette = state_.CurrentPalette;
  for (int step = 0; step < kFlashSteps; ++step) {
    for (std::uint8_t& c : state_.CurrentPalette) {
      c = static_cast<std::uint8_t>(std::min(c + kFlashStep, kMaxLevel));
    }
    WritePalette();
  }
}

void Display::FlashBack() {
  for (int step = 0; step < kFlashSteps; ++step) {
    for (std::size_t k = 0; k < state_.CurrentPalette.size(); ++k) {
      const int lowered = state_.CurrentPalette[k] - kFlashStep;
      const int saved = state_.SavedPalette[k];
      state_.CurrentPalette[k] = static_cast<std::uint8_t>(lowered < saved ? saved : lowered);
    }
    WritePalette();
  }
  ++state_.TextCycleEnable;
}

void Display::FadeTargetStep() {
  for (std::uint8_t& c : state_.TargetPalette) {
    if (c != 0) --c;
  }
  CopyTargetRange(0, 256);
}

void Display::FadeIn() {
  for (int threshold = 64; threshold >= 1; --threshold) {
    RaiseTowards(state_.CurrentPalette, state_.TargetPalette, threshold);
    WritePalette();
  }
}

void Display::FadeInStep() {
  const int threshold = kMaxLevel - (state_.CurrentPalette[kProgressComponent] % 64);
  RaiseTowards(state_.CurrentPalette, state_.TargetPalette, threshold);
  WritePalette();
}

}  // namespace tar::display
