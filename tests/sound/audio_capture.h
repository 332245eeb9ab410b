// An audio sink that keeps every sample, with the measures the tests use.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio_sink.h"

namespace tar::sound::testing {

struct AudioCapture final : platform::AudioSink {
  std::vector<std::int16_t> samples;
  void onAudio(std::span<const std::int16_t> s) override {
    samples.insert(samples.end(), s.begin(), s.end());
  }

  // Root mean square of samples [from, to), the mean taken out.
  double rms(std::size_t from, std::size_t to) const {
    to = std::min(to, samples.size());
    if (from >= to) return 0.0;
    double sum = 0, sq = 0;
    for (std::size_t i = from; i < to; ++i) sum += samples[i];
    const double mean = sum / static_cast<double>(to - from);
    for (std::size_t i = from; i < to; ++i) sq += (samples[i] - mean) * (samples[i] - mean);
    return std::sqrt(sq / static_cast<double>(to - from));
  }
  double mean(std::size_t from, std::size_t to) const {
    to = std::min(to, samples.size());
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += samples[i];
    return from < to ? sum / static_cast<double>(to - from) : 0.0;
  }
};

}  // namespace tar::sound::testing
