/*
 * Streams 16-bit mono sound into a WAV file whose length is unknown until the end. The header
 * first goes out with zero sizes, samples are appended after it, and finishing rewrites it with
 * the real sizes before the commit. Finishing or discarding closes the writer for good: later
 * samples are ignored.
 */
#include "host/wav_writer.h"

#include <algorithm>
#include <array>

#include "host/host_failure.h"

namespace tar::host {

namespace {
void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}
}  // namespace

WavWriter::WavWriter(const std::filesystem::path& path, std::uint64_t maxSamples)
    : file_(path), maxSamples_(std::min(maxSamples, kWavMaxSamples)) {
  writeHeader();
}

WavWriter::~WavWriter() {
  // An exception must not leave a destructor, so a failure here is lost; call finish() directly to
  // learn of it.
  try {
    finish();
  } catch (...) {
  }
}

void WavWriter::writeHeader() {
  const auto dataBytes = static_cast<std::uint32_t>(samples_ * 2);
  std::array<std::uint8_t, 44> h{};
  auto tag = [&](std::size_t at, const char* s) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(s[i]);
  };
  tag(0, "RIFF");
  // Counts everything after this field: 1000 samples make 2000 data bytes, so 2036 here.
  put32(&h[4], 36 + dataBytes);
  tag(8, "WAVE");
  tag(12, "fmt ");
  put32(&h[16], 16);
  put16(&h[20], 1);  // PCM
  put16(&h[22], 1);  // mono
  put32(&h[24], platform::kAudioRateHz);
  put32(&h[28], platform::kAudioRateHz * 2);
  put16(&h[32], 2);
  put16(&h[34], 16);
  tag(36, "data");
  put32(&h[40], dataBytes);
  // The sizes are filled in at the end, over the header of the start.
  if (finished_) {
    file_.writeAt(0, h);
  } else {
    file_.write(h);
  }
}

void WavWriter::onAudio(std::span<const std::int16_t> samples) {
  if (finished_) return;
  // Cannot wrap below zero, because samples_ grows by no more than this room.
  const std::uint64_t room = maxSamples_ - samples_;
  const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), room));
  std::array<std::uint8_t, 2048> bytes;
  std::size_t n = 0;
  for (std::int16_t s : samples.first(taken)) {
    const auto u = static_cast<std::uint16_t>(s);
    bytes[n++] = static_cast<std::uint8_t>(u);
    bytes[n++] = static_cast<std::uint8_t>(u >> 8);
    // The buffer's size is even, so a flush never splits a sample.
    if (n == bytes.size()) {
      file_.write(bytes);
      n = 0;
    }
  }
  file_.write(std::span(bytes).first(n));
  samples_ += taken;
  // Thrown only after the part that fits is written and counted, so finish() can still give a
  // matching header.
  if (taken < samples.size()) {
    const std::uint64_t minutes = maxSamples_ / platform::kAudioRateHz / 60;
    throw HostFailure(file_.path().string() + ": a WAV file holds at most 4 GiB of sound, and " +
                      "this one is full (" + std::to_string(minutes / 60) + " h " +
                      std::to_string(minutes % 60) +
                      " min); the run ends here, and the file keeps the sound up to this point");
  }
}

void WavWriter::discard() {
  finished_ = true;
  file_.discard();
}

void WavWriter::finish() {
  if (finished_) return;
  // Set before writeHeader(), which chooses by it to overwrite the start instead of appending.
  finished_ = true;
  writeHeader();
  file_.commit();
}

}  // namespace tar::host
