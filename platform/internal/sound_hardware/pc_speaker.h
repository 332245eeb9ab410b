// The PC speaker: timer channel 2's output OUT2, passed to the cone while
// bit 1 of the speaker gate (port 61h) is set; bit 0 gates the channel's
// counting. A count loaded in mode 0 (one-shot) drives OUT2 low from the load
// until the count has run out at 1,193,181 Hz, then high. A short pulse per sample thus gives a
// rough pulse-width 1-bit output. Other modes leave OUT2 high (no tone
// generation is modelled).
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "platform/internal/sound_hardware/level_track.h"

namespace tar::platform {
class PortMap;
}

namespace tar::platform::sound {

class PcSpeaker {
 public:
  void claimPorts(PortMap& ports) const;
  void writeControl(std::int64_t units, std::uint8_t value);
  std::uint8_t readControl(std::int64_t units) const;
  void channel2Loaded(std::int64_t units, std::uint16_t count, std::uint8_t mode);
  void addOutput(std::int64_t firstSample, std::span<float> out) {
    track_.addOutput(firstSample, out);
  }
  void restartAt(std::int64_t first) { track_.restartAt(first); }
  std::uint64_t samplesReceived() const { return received_; }
  bool active() const { return touched_; }

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  bool out2At(std::int64_t units) const { return units >= out2HighAt_; }
  void follow(std::int64_t units);

  bool touched_ = false;
  std::uint8_t control_ = 0;
  std::int64_t out2HighAt_ = 0;  // OUT2 is high from here on (kNever: stays low)
  std::int64_t countUnits_ = 0;  // length of the last count loaded
  LevelTrack track_;
  std::uint64_t received_ = 0;
};

}  // namespace tar::platform::sound
