/*
 * Lines up sound with video frames by absolute sample number. onAudio() only queues; addFrame()
 * sends the sound due by its refresh's end, then the picture, and finish() pads the tail. written_
 * is the next number to send, and pendingStart_ must move with every erase at the queue's front.
 */
#include "host/recorder.h"

#include <algorithm>

#include "platform/refresh_rate.h"

namespace tar::host {

// Refresh 1 starts at sample 684.87, so this gives 685; refresh 2 gives 1370.
std::int64_t firstSampleOfRefresh(std::uint64_t refresh) {
  // The first sample whose start is not before the refresh's start.
  return platform::firstTickOfRefresh(refresh, platform::kAudioRateHz);
}

Recorder::Recorder(std::unique_ptr<FfmpegPipe> encoder, hostkit::Size frame,
                   std::optional<LosslessPixels> lossless)
    : encoder_(std::move(encoder)) {
  if (lossless) {
    exact_.emplace(frame, *lossless);
  } else {
    scaler_.emplace(frame);
  }
}

void Recorder::onAudio(std::span<const std::int16_t> samples) {
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  if (audioStart_ < 0 && pending_.size() > (1u << 22)) {
    // Nothing recorded yet: keep only the latest few seconds.
    const std::size_t drop = pending_.size() - (1u << 20);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(drop));
    pendingStart_ += static_cast<std::int64_t>(drop);
  }
}

// With written_ 1000, pendingStart_ 1300 and upTo 1200, 200 samples of silence go out and the
// queue waits.
bool Recorder::flushAudio(std::int64_t upTo) {
  // Silence for what the devices have not delivered, when they are behind.
  const std::int64_t end = pendingStart_ + static_cast<std::int64_t>(pending_.size());
  if (written_ < pendingStart_) {
    const std::vector<std::int16_t> gap(
        static_cast<std::size_t>(std::min(pendingStart_, upTo) - written_), 0);
    if (!gap.empty() && !encoder_->writeAudio(gap)) return false;
    written_ += static_cast<std::int64_t>(gap.size());
  }
  const std::int64_t from = std::max(written_, pendingStart_);
  const std::int64_t to = std::min(upTo, end);
  if (to > from) {
    if (!encoder_->writeAudio(
            {pending_.data() + (from - pendingStart_), static_cast<std::size_t>(to - from)})) {
      return false;
    }
    written_ = to;
  }
  // Drop what has been written.
  const std::int64_t keepFrom = std::min(std::max(written_, pendingStart_), end);
  // When the recording starts beyond the queued sound, the whole queue goes and pendingStart_
  // becomes its end, so later samples keep their numbers.
  pending_.erase(pending_.begin(), pending_.begin() + (keepFrom - pendingStart_));
  pendingStart_ = keepFrom;
  return true;
}

bool Recorder::addFrame(std::uint64_t refresh, const platform::Picture& picture) {
  if (failed_) return false;
  if (audioStart_ < 0) {
    firstRefresh_ = refresh;
    audioStart_ = firstSampleOfRefresh(refresh);
    written_ = audioStart_;
  }
  // The sound so far, up to no further than this refresh's end.
  if (!flushAudio(firstSampleOfRefresh(refresh + 1)) ||
      !encoder_->writeVideo(exact_ ? exact_->make(picture) : scaler_->scale(picture))) {
    failed_ = true;
    return false;
  }
  ++frames_;
  return true;
}

bool Recorder::finish() {
  if (!failed_ && audioStart_ >= 0) {
    // Counted from the number of frames, so refreshes must be added without gaps for sound and
    // pictures to end together.
    const std::int64_t end = firstSampleOfRefresh(firstRefresh_ + frames_);
    if (flushAudio(end) && written_ < end) {
      const std::vector<std::int16_t> silence(static_cast<std::size_t>(end - written_), 0);
      encoder_->writeAudio(silence);
    }
  }
  // The encoder is finished first, so that this happens even after a failure.
  return encoder_->finish() && !failed_;
}

const std::string& Recorder::error() const { return encoder_->error(); }

}  // namespace tar::host
