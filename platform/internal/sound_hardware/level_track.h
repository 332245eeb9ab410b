// A level that changes at given emulated times, rendered band-limited at
// kAudioRateHz: each change adds its step's response (StepTable), so output
// sample k shows the level around emulated time
// (k - StepTable::kDelaySamples) / kAudioRateHz seconds, with nothing above
// half the rate folded back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/internal/sound_hardware/band_limited_step.h"

namespace tar::platform::sound {

// Time unit of the tracks: a sixth of a nanosecond, so that one sample of
// 48 kHz is exactly kUnitsPerSample units and emulated nanoseconds map on
// whole units.
inline constexpr std::int64_t kUnitsPerNs = 6;
inline constexpr std::int64_t kUnitsPerSample = 125000;  // 1e9 * 6 / 48000

class LevelTrack {
 public:
  explicit LevelTrack(float initial = 0.0f) : latest_(initial), held_(initial), taken_(initial) {}

  // The level becomes `level` at `units`. Changes come in time order; one
  // earlier than the latest pending change takes effect at that change, one
  // before the samples rendered so far at the first sample still to come.
  void set(std::int64_t units, float level);
  // Forgets the pending changes at or after `units` (a scheduled change that
  // will not happen after all).
  void dropFrom(std::int64_t units);
  // The level after all changes given so far.
  float latest() const { return latest_; }

  // Adds output samples firstSample .. firstSample + out.size() to `out`,
  // taking in the changes before the end of the last one. Calls go on from
  // where the last one ended; samples skipped are left out.
  void addOutput(std::int64_t firstSample, std::span<float> out);
  // Starts the rendering over at sample `first` (not before the next one):
  // the changes before its time become the level held there, with no rise,
  // and from `first` + kDelaySamples + kHalfWidth (StepTable) on the output
  // is what it would have been without the restart. Keeps a track nobody
  // renders short.
  void restartAt(std::int64_t first);

 private:
  struct Change {
    std::int64_t units;
    float level;
  };
  static constexpr std::size_t kChunk = 1024;  // samples rendered at once
  static constexpr std::size_t kSpan =
      kChunk + StepTable::kDelaySamples + StepTable::kHalfWidth + 1;

  void render(std::span<float> out);
  void takeChanges(std::int64_t endUnits);
  // Forgets the changes taken in.
  void dropTaken();

  float latest_;  // level after the last change
  // The step responses still to come, for samples next_ .. next_ + kSpan:
  // each step's rise, and its full height from the end of its rise on.
  std::array<float, kSpan> rise_{};
  std::array<float, kSpan> heldFrom_{};
  double held_;                 // level before the rises in rise_, at sample next_
  float taken_;                 // level after the last change taken in
  std::int64_t next_ = 0;       // the next sample to render
  std::int64_t quietFrom_ = 0;  // rise_ and heldFrom_ are zero from here on
  std::vector<Change> changes_;
  std::size_t head_ = 0;
};

}  // namespace tar::platform::sound
