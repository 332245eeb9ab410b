// The machine's sound devices together: port decoding, and the sum of their
// levels through each one's output stage into the audio sink.
#include "platform/internal/sound_hardware.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/internal/port_map.h"
#include "platform/internal/sound_hardware/output_filter.h"
#include "platform/internal/sound_hardware/parallel_dac.h"
#include "platform/internal/sound_hardware/pc_speaker.h"
#include "platform/internal/sound_hardware/sound_blaster.h"

namespace tar::platform {

namespace {

using sound::kUnitsPerNs;
using sound::kUnitsPerSample;

class EmulatedSoundHardware final : public SoundHardware {
 public:
  explicit EmulatedSoundHardware(const MachineSettings& settings)
      : dacs_(settings),
        blaster_(settings.soundBlaster),
        filters_{sound::OutputFilter(sound::filterFor(SoundDevice::ParallelDac)),
                 sound::OutputFilter(sound::filterFor(SoundDevice::SoundBlaster)),
                 sound::OutputFilter(sound::filterFor(SoundDevice::Speaker))} {}

  void setOutputFilter(bool on) override { filtered_ = on; }
  bool outputFilter() const override { return filtered_; }

  std::uint64_t samplesReceived(SoundDevice device) const override {
    switch (device) {
      case SoundDevice::ParallelDac:
        return dacs_.samplesReceived();
      case SoundDevice::SoundBlaster:
        return blaster_.samplesReceived();
      case SoundDevice::Speaker:
        return speaker_.samplesReceived();
    }
    return 0;
  }

  void claimPorts(PortMap& ports) const override {
    speaker_.claimPorts(ports);
    blaster_.claimPorts(ports);
    dacs_.claimPorts(ports);
  }

  // In the order of the claims.
  bool write(std::int64_t timeNs, std::uint16_t port, std::uint8_t value) override {
    const std::int64_t units = timeNs * kUnitsPerNs;
    if (port == port::kSpeakerControl) {
      speaker_.writeControl(units, value);
      return true;
    }
    if (blaster_.decodes(port)) return blaster_.write(units, port, value);
    return dacs_.write(units, port, value);
  }

  std::optional<std::uint8_t> read(std::int64_t timeNs, std::uint16_t port) override {
    if (port == port::kSpeakerControl) return speaker_.readControl(timeNs * kUnitsPerNs);
    if (blaster_.decodes(port)) return blaster_.read(port);
    return dacs_.read(port);
  }

  void channel2Loaded(std::int64_t timeNs, std::uint16_t count, std::uint8_t mode) override {
    speaker_.channel2Loaded(timeNs * kUnitsPerNs, count, mode);
  }

  // Nothing is synthesised for nobody: without a sink the devices only keep
  // the level changes of the last kWarmUpSamples. A sink that comes later
  // gets its first samples after the devices and their output stages have
  // been run over that stretch from rest, by when they agree to the bit with
  // a run that synthesised all along.
  void renderUntil(std::int64_t timeNs, AudioSink* sink) override {
    const std::int64_t target = timeNs * kUnitsPerNs / kUnitsPerSample;
    if (target <= rendered_) return;
    if (sink == nullptr) {
      rendered_ = target;
      if (rendered_ - synthesized_ > kWarmUpSamples) restartAt(rendered_ - kWarmUpSamples);
      return;
    }
    while (synthesized_ < rendered_) {
      renderBlock(static_cast<std::size_t>(std::min(rendered_ - synthesized_, kBlock)), false);
    }
    while (rendered_ < target) {
      const auto n = static_cast<std::size_t>(std::min(target - rendered_, kBlock));
      renderBlock(n, true);
      sink->onAudio(std::span<const std::int16_t>(out_.data(), n));
      rendered_ += static_cast<std::int64_t>(n);
    }
  }

 private:
  static constexpr std::int64_t kBlock = 1024;
  // How far before the first sample a sink hears synthesis starts over. The
  // level tracks are exact again after StepTable::kTaps samples; the output
  // stages' memory fades slowest in the 20 Hz coupling capacitors (a share
  // of 0.997385 of it is left after each sample), and two starts agree to
  // the bit once it has fallen below a float's last bit: with the show's
  // music, a start 9,000 samples early was exact at each of 3,000 moments
  // on the DAC and the Sound Blaster, one 6,000 early not always. Half a
  // second leaves a wide margin (a share of 1e-27 is left).
  static constexpr std::int64_t kWarmUpSamples = kAudioRateHz / 2;

  // The devices start over at sample `first` from rest.
  void restartAt(std::int64_t first) {
    dacs_.restartAt(first);
    blaster_.restartAt(first);
    speaker_.restartAt(first);
    for (sound::OutputFilter& f : filters_) f.reset();
    synthesized_ = first;
  }

  // Synthesises the next `n` samples; only when `wanted` are they mixed
  // into out_ (otherwise the devices and their output stages just go on).
  void renderBlock(std::size_t n, bool wanted) {
    std::array<float, kBlock> mix;
    std::array<float, kBlock> part;
    if (wanted) std::fill_n(mix.begin(), n, 0.0f);
    const std::span<float> partSpan(part.data(), n);
    const bool active[3] = {dacs_.active(), blaster_.active(), speaker_.active()};
    for (int d = 0; d < 3; ++d) {
      if (!active[d]) continue;  // never touched: silent, filter at rest
      std::fill_n(part.begin(), n, 0.0f);
      switch (d) {
        case 0:
          dacs_.addOutput(synthesized_, partSpan);
          break;
        case 1:
          blaster_.addOutput(synthesized_, partSpan);
          break;
        default:
          speaker_.addOutput(synthesized_, partSpan);
          break;
      }
      filters_[static_cast<std::size_t>(d)].process(partSpan, filtered_);
      if (wanted) {
        for (std::size_t i = 0; i < n; ++i) mix[i] += part[i];
      }
    }
    synthesized_ += static_cast<std::int64_t>(n);
    if (!wanted) return;
    for (std::size_t i = 0; i < n; ++i) {
      const float v = std::clamp(mix[i] * 32767.0f, -32768.0f, 32767.0f);
      out_[i] = static_cast<std::int16_t>(v < 0.0f ? v - 0.5f : v + 0.5f);
    }
  }

  sound::ParallelDacs dacs_;
  sound::SoundBlaster blaster_;
  sound::PcSpeaker speaker_;
  std::array<sound::OutputFilter, 3> filters_;
  bool filtered_ = true;
  std::int64_t rendered_ = 0;     // samples given to a sink or passed by without one
  std::int64_t synthesized_ = 0;  // samples the devices have rendered (<= rendered_)
  std::array<std::int16_t, kBlock> out_{};
};

}  // namespace

std::unique_ptr<SoundHardware> makeSoundHardware(const MachineSettings& settings) {
  return std::make_unique<EmulatedSoundHardware>(settings);
}

}  // namespace tar::platform
