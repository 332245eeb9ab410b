/*
 * Turns queued level changes into band-limited samples. set() queues them, takeChanges() spreads
 * each one over rise_ and heldFrom_, and render() sums these onto held_ and shifts both buffers so
 * that index 0 is again sample next_. taken_ runs ahead of held_ while rises are under way, and
 * the two agree, up to rounding, once next_ reaches quietFrom_.
 */
#include "platform/internal/sound_hardware/level_track.h"

#include <algorithm>

namespace tar::platform::sound {

void LevelTrack::set(std::int64_t units, float level) {
  // Rendered samples cannot change any more; this bound also keeps the buffer index in
  // takeChanges() from going negative.
  units = std::max(units, next_ * kUnitsPerSample);
  if (head_ < changes_.size() && units <= changes_.back().units) {
    changes_.back().level = level;  // at the latest pending change
  } else {
    changes_.push_back({units, level});
  }
  latest_ = level;
}

void LevelTrack::dropFrom(std::int64_t units) {
  while (changes_.size() > head_ && changes_.back().units >= units) changes_.pop_back();
  // taken_ and not held_, which still lacks the steps whose rises have not ended.
  latest_ = changes_.size() > head_ ? changes_.back().level : taken_;
}

// Adds the responses of the changes before `endUnits` to the buffers. A
// change at or after sample next_'s time starts its rise at sample next_ or
// later (kDelaySamples >= kHalfWidth - 1), and one before endUnits ends it
// within kSpan.
void LevelTrack::takeChanges(std::int64_t endUnits) {
  const StepTable& table = StepTable::get();
  constexpr double kPerUnit = 1.0 / static_cast<double>(kUnitsPerSample);
  for (; head_ < changes_.size() && changes_[head_].units < endUnits; ++head_) {
    const Change& c = changes_[head_];
    const float delta = c.level - taken_;
    taken_ = c.level;
    if (delta == 0.0f) continue;
    const std::int64_t whole = c.units / kUnitsPerSample;
    // Index in rise_ of the first sample of the rise: a change 10 samples after next_ starts at 10
    // + kDelaySamples - 39.
    const std::int64_t at = whole + StepTable::kDelaySamples - StepTable::kHalfWidth + 1 - next_;
    const auto first = static_cast<std::size_t>(at);
    table.addStep(&rise_[first], delta,
                  static_cast<double>(c.units - whole * kUnitsPerSample) * kPerUnit);
    // The rise covers kTaps samples; from the next one on the step is part of held_, so a finished
    // step costs nothing further.
    heldFrom_[first + StepTable::kTaps] += delta;
    quietFrom_ = std::max(quietFrom_, next_ + at + StepTable::kTaps + 1);
  }
  dropTaken();
}

void LevelTrack::dropTaken() {
  if (head_ == changes_.size()) {
    changes_.clear();
    head_ = 0;
  } else if (head_ > 4096 && head_ >= changes_.size() - head_) {
    // Moves no more than were taken, even where half a second of changes
    // waits (a track nobody renders).
    changes_.erase(changes_.begin(), changes_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

void LevelTrack::restartAt(std::int64_t first) {
  first = std::max(first, next_);
  const std::int64_t units = first * kUnitsPerSample;
  for (; head_ < changes_.size() && changes_[head_].units < units; ++head_) {
    taken_ = changes_[head_].level;
  }
  dropTaken();
  const auto live = static_cast<std::size_t>(std::max<std::int64_t>(quietFrom_ - next_, 0));
  std::fill_n(rise_.begin(), std::min(live, kSpan), 0.0f);
  std::fill_n(heldFrom_.begin(), std::min(live, kSpan), 0.0f);
  // Rises under way are dropped, so the level jumps to that of the last change taken in.
  held_ = taken_;
  next_ = first;
  quietFrom_ = first;
}

void LevelTrack::render(std::span<float> out) {
  const std::size_t n = out.size();
  takeChanges((next_ + static_cast<std::int64_t>(n)) * kUnitsPerSample);
  if (next_ >= quietFrom_) {
    const auto level = static_cast<float>(held_);
    for (float& s : out) s += level;
    next_ += static_cast<std::int64_t>(n);
    return;
  }
  for (std::size_t q = 0; q < n; ++q) {
    // Added before the output, as this is the first sample that the step's rise no longer covers.
    held_ += heldFrom_[q];
    out[q] += static_cast<float>(held_) + rise_[q];
  }
  // Move what is still to come to the front.
  const auto live = static_cast<std::size_t>(quietFrom_ - next_);
  // With 1100 live samples and 1024 rendered, 76 move to the front and entries 76 to 1099 are
  // cleared, ready for later steps to add to.
  const std::size_t keep = live > n ? live - n : 0;
  std::copy_n(rise_.begin() + static_cast<std::ptrdiff_t>(n), keep, rise_.begin());
  std::copy_n(heldFrom_.begin() + static_cast<std::ptrdiff_t>(n), keep, heldFrom_.begin());
  const std::size_t clear = std::max(keep, live);
  std::fill(rise_.begin() + static_cast<std::ptrdiff_t>(keep),
            rise_.begin() + static_cast<std::ptrdiff_t>(clear), 0.0f);
  std::fill(heldFrom_.begin() + static_cast<std::ptrdiff_t>(keep),
            heldFrom_.begin() + static_cast<std::ptrdiff_t>(clear), 0.0f);
  next_ += static_cast<std::int64_t>(n);
}

void LevelTrack::addOutput(std::int64_t firstSample, std::span<float> out) {
  std::array<float, kChunk> skipped;
  while (next_ < firstSample) {
    if (next_ >= quietFrom_) {
      // Nothing under way: go straight on to the first change still due.
      const bool nothingDue =
          head_ == changes_.size() || changes_[head_].units >= firstSample * kUnitsPerSample;
      const std::int64_t to =
          nothingDue ? firstSample : std::min(firstSample, changes_[head_].units / kUnitsPerSample);
      // If the next change lies within sample next_ itself there is nothing to jump over, and the
      // samples are rendered to take it in.
      if (to > next_) {
        next_ = to;
        continue;
      }
    }
    // render() adds to its buffer; the result is thrown away, but held_ and the rises move on as
    // they would for real output.
    skipped.fill(0.0f);
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(firstSample - next_, static_cast<std::int64_t>(kChunk)));
    render(std::span<float>(skipped.data(), n));
  }
  // The buffers have room for the steps of at most kChunk samples at a time, so longer output is
  // split: 2500 samples go as 1024, 1024 and 452.
  for (std::size_t done = 0; done < out.size(); done += kChunk) {
    render(out.subspan(done, std::min(kChunk, out.size() - done)));
  }
}

}  // namespace tar::platform::sound
