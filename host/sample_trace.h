// The last samples the sound output was sent, for the panels' trace: an
// audio sink beside the sound device that keeps a short ring of them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio_sink.h"

namespace tar::host {

class SampleTrace final : public platform::AudioSink {
 public:
  // About four refreshes of sound at 48 kHz.
  static constexpr std::size_t kKept = 2048;

  void onAudio(std::span<const std::int16_t> samples) override {
    for (const std::int16_t s : samples) {
      ring_[next_] = s;
      next_ = (next_ + 1) % kKept;
    }
    received_ += samples.size();
  }
  // The last `count` samples (at most kKept, fewer before so many came),
  // oldest first.
  std::vector<std::int16_t> last(std::size_t count) const {
    count = std::min({count, kKept, static_cast<std::size_t>(received_)});
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = ring_[(next_ + kKept - count + i) % kKept];
    return out;
  }
  std::uint64_t received() const { return received_; }

 private:
  std::array<std::int16_t, kKept> ring_{};
  std::size_t next_ = 0;
  std::uint64_t received_ = 0;
};

}  // namespace tar::host
