#include "host/wav_writer.h"

#include <array>
#include <cerrno>
#include <cstring>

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
// The data chunk's size field holds at most this many bytes.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;
}  // namespace

WavWriter::WavWriter(const std::filesystem::path& path)
    : path_(path), file_(path, std::ios::binary | std::ios::trunc) {
  if (!file_)
    throw HostFailure(path.string() + ": cannot create the WAV file (" + std::strerror(errno) +
                      ")");
  writeHeader();
}

WavWriter::~WavWriter() {
  try {
    finish();
  } catch (...) {
  }
}

void WavWriter::writeHeader() {
  const std::uint64_t dataBytes = std::min<std::uint64_t>(samples_ * 2, kMaxDataBytes);
  std::array<std::uint8_t, 44> h{};
  auto tag = [&](std::size_t at, const char* s) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(s[i]);
  };
  tag(0, "RIFF");
  put32(&h[4], static_cast<std::uint32_t>(36 + dataBytes));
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
  put32(&h[40], static_cast<std::uint32_t>(dataBytes));
  file_.write(reinterpret_cast<const char*>(h.data()), h.size());
}

void WavWriter::onAudio(std::span<const std::int16_t> samples) {
  if (finished_) return;
  std::array<std::uint8_t, 2048> bytes;
  std::size_t n = 0;
  for (std::int16_t s : samples) {
    const auto u = static_cast<std::uint16_t>(s);
    bytes[n++] = static_cast<std::uint8_t>(u);
    bytes[n++] = static_cast<std::uint8_t>(u >> 8);
    if (n == bytes.size()) {
      file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
      n = 0;
    }
  }
  file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
  samples_ += samples.size();
}

void WavWriter::finish() {
  if (finished_) return;
  finished_ = true;
  file_.seekp(0);
  writeHeader();
  file_.close();
  if (!file_) throw HostFailure(path_.string() + ": cannot write the WAV file");
}

}  // namespace tar::host
