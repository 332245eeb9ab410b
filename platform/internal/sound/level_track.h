// A level that changes at given emulated times, read back as the average
// level over each output sample's interval (sample k covers emulated time
// [k / kAudioRate, (k + 1) / kAudioRate) seconds).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tar::platform::sound {

// Time unit of the tracks: a sixth of a nanosecond, so that one sample of
// 48 kHz is exactly kUnitsPerSample units and emulated nanoseconds map on
// whole units.
inline constexpr std::int64_t kUnitsPerNs = 6;
inline constexpr std::int64_t kUnitsPerSample = 125000;  // 1e9 * 6 / 48000

class LevelTrack {
 public:
  explicit LevelTrack(float initial = 0.0f) : level_(initial), latest_(initial) {}

  // The level becomes `level` at `units`. Changes come in time order; one
  // earlier than the latest pending change takes effect at that change.
  void set(std::int64_t units, float level);
  // Forgets the pending changes at or after `units` (a scheduled change that
  // will not happen after all).
  void dropFrom(std::int64_t units);
  // The level after all changes given so far.
  float latest() const { return latest_; }
  // Whether a change is pending at or after `units`.
  bool pendingFrom(std::int64_t units) const;

  // Adds the average level of samples firstSample .. firstSample + out.size()
  // to `out`, and forgets the changes before the end of the last one.
  void addAverages(std::int64_t firstSample, std::span<float> out);

 private:
  struct Change {
    std::int64_t units;
    float level;
  };
  float level_;   // level at the render position
  float latest_;  // level after the last change
  std::vector<Change> changes_;
  std::size_t head_ = 0;
};

}  // namespace tar::platform::sound
