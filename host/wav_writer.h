// An audio sink that writes what the speaker would play to a WAV file:
// 48 kHz, 16-bit, mono PCM, sample-exact with emulated time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

#include "platform/audio_sink.h"

namespace tar::host {

class WavWriter final : public platform::AudioSink {
 public:
  // Throws HostFailure naming the file when it cannot be created.
  explicit WavWriter(const std::filesystem::path& path);
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void onAudio(std::span<const std::int16_t> samples) override;
  // Writes the final sizes and closes the file; throws on a write error.
  void finish();
  std::uint64_t samplesWritten() const { return samples_; }

 private:
  void writeHeader();
  std::filesystem::path path_;
  std::ofstream file_;
  std::uint64_t samples_ = 0;
  bool finished_ = false;
};

}  // namespace tar::host
