// An audio sink that writes what the speaker would play to a WAV file:
// 48 kHz, 16-bit, mono PCM, sample-exact with emulated time. The file is
// written under a temporary name and put in place when finished.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "host/output_file.h"
#include "platform/audio_sink.h"

namespace tar::host {

// The most samples a WAV file holds: its sizes are 32-bit (4 GiB, about
// 12 hours 25 minutes at 48 kHz).
inline constexpr std::uint64_t kWavMaxSamples = (0xFFFFFFFFull - 36) / 2;

class WavWriter final : public platform::AudioSink {
 public:
  // Throws HostFailure naming the file when it cannot be created.
  // `maxSamples` is the limit past which onAudio() throws.
  explicit WavWriter(const std::filesystem::path& path, std::uint64_t maxSamples = kWavMaxSamples);
  // Finishes the file if finish() was not called (a failure then goes unsaid).
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Throws HostFailure once the file holds all it can: the samples up to
  // the limit are kept, and finish() makes a whole file of them.
  void onAudio(std::span<const std::int16_t> samples) override;
  // Writes the final sizes and puts the file in place; throws HostFailure
  // on a write error (and nothing is put in place).
  void finish();
  // Removes the file unfinished: nothing is put in place (a run that
  // failed before it began).
  void discard();
  std::uint64_t samplesWritten() const { return samples_; }

 private:
  void writeHeader();
  OutputFile file_;
  std::uint64_t maxSamples_;
  std::uint64_t samples_ = 0;
  bool finished_ = false;
};

}  // namespace tar::host
