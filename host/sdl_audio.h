// An audio sink that plays through the host's sound output with SDL2: the
// machine's 48 kHz mono samples are resampled to the device's own rate and
// format by an SDL audio stream and played with a set latency. When no audio
// device opens, the show goes on silent after one message on stderr.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/audio_sink.h"

namespace tar::host {

class SdlAudio final : public platform::AudioSink {
 public:
  struct Options {
    int latencyMs = 80;  // buffered before playing starts, and kept
  };

  explicit SdlAudio(Options options);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void onAudio(std::span<const std::int16_t> samples) override;
  // Drops what is queued and plays again once the latency's worth has come:
  // for a pause or a seek of the window, which is no dry spell.
  void restart();
  // While muted the samples are dropped; heard again from the next ones
  // (as after restart).
  void setMuted(bool muted);

  bool opened() const { return output_ != nullptr; }
  // Device callbacks that found too little audio while the machine was
  // still sending (the silence after the last audio does not count).
  std::uint64_t underruns() const { return underruns_.load(); }

 private:
  static void callback(void* self, std::uint8_t* out, int bytes);
  void fill(std::uint8_t* out, int bytes);

  Options options_;
  int hostRate_ = 0;
  int frameBytes_ = 0;
  int latencyBytes_ = 0;
  bool audible_ = true;  // a device a person hears (not SDL's dummy or disk driver)
  bool started_ = false;
  bool muted_ = false;
  bool priming_ = true;  // filling up to the latency before playing (device locked)
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<std::uint64_t> dryCallbacks_{0};  // since the last audio came
  // Last, so that it goes first: the device stops calling back before the
  // rest is gone. Null when no device opened.
  struct Output;
  std::unique_ptr<Output> output_;
};

}  // namespace tar::host
