// Hands the machine's samples to several sinks (the sound device, a WAV file,
// a recording).
#pragma once

#include <vector>

#include "platform/audio_sink.h"

namespace tar::host {

class AudioFanout final : public platform::AudioSink {
 public:
  void add(platform::AudioSink* sink) {
    if (sink) sinks_.push_back(sink);
  }
  bool empty() const { return sinks_.empty(); }
  void onAudio(std::span<const std::int16_t> samples) override {
    for (auto* sink : sinks_) sink->onAudio(samples);
  }

 private:
  std::vector<platform::AudioSink*> sinks_;
};

}  // namespace tar::host
