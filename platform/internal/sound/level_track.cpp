/*
 * Queues level changes in time order and averages them over each output sample. Entries before
 * head_ are spent, level_ is the level where rendering has got to, and addAverages() uses the
 * queue up, so its calls must move forward in time.
 */
#include "platform/internal/sound/level_track.h"

#include <algorithm>

namespace tar::platform::sound {

void LevelTrack::set(std::int64_t units, float level) {
  if (head_ < changes_.size() && units < changes_.back().units) units = changes_.back().units;
  if (head_ < changes_.size() && changes_.back().units == units) {
    changes_.back().level = level;
  } else {
    changes_.push_back({units, level});
  }
  latest_ = level;
}

void LevelTrack::dropFrom(std::int64_t units) {
  while (changes_.size() > head_ && changes_.back().units >= units) changes_.pop_back();
  latest_ = changes_.size() > head_ ? changes_.back().level : level_;
}

bool LevelTrack::pendingFrom(std::int64_t units) const {
  return changes_.size() > head_ && changes_.back().units >= units;
}

void LevelTrack::addAverages(std::int64_t firstSample, std::span<float> out) {
  constexpr float kScale = 1.0f / static_cast<float>(kUnitsPerSample);
  std::int64_t start = firstSample * kUnitsPerSample;
  for (float& sample : out) {
    const std::int64_t end = start + kUnitsPerSample;
    if (head_ == changes_.size() || changes_[head_].units >= end) {
      sample += level_;
    } else {
      // Sums level times duration: a step from 0 to 1 at unit 31250 of sample 0 gives an area of
      // 93750, an average of 0.75.
      double area = 0.0;
      std::int64_t pos = start;
      while (head_ < changes_.size() && changes_[head_].units < end) {
        // A change from before this sample counts from pos, so no stretch has a negative length.
        const std::int64_t at = std::max(changes_[head_].units, pos);
        area += static_cast<double>(level_) * static_cast<double>(at - pos);
        pos = at;
        level_ = changes_[head_].level;
        ++head_;
      }
      area += static_cast<double>(level_) * static_cast<double>(end - pos);
      sample += static_cast<float>(area) * kScale;
    }
    start = end;
  }
  if (head_ == changes_.size()) {
    changes_.clear();
    head_ = 0;
  } else if (head_ > 4096) {
    // Spent entries are erased in bulk, so that a long queue is not moved on each call.
    changes_.erase(changes_.begin(), changes_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

}  // namespace tar::platform::sound
