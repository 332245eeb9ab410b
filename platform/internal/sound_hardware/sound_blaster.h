// A Sound Blaster's DSP at base 220h, as far as direct output goes: reset
// through base + 6 (1, then 0) answers 0xAA at base + Ah, flagged by bit 7 of
// base + Eh; commands go to base + Ch, whose bit 7 reads 0 (ready). Command
// 0x10 takes the next byte as a sample for the DAC (level (byte - 128) /
// 128); 0xD1 and 0xD3 turn the output on and off; 0xE1 answers the version
// 2.01. Other commands are taken with their argument bytes and ignored.
// Absent, no port answers (reads float at 0xFF).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "platform/internal/sound_hardware/level_track.h"
#include "platform/ports.h"

namespace tar::platform {
class PortMap;
}

namespace tar::platform::sound {

class SoundBlaster {
 public:
  explicit SoundBlaster(bool present) : present_(present) {}

  // The card's ports, while it is in.
  void claimPorts(PortMap& ports) const;
  bool decodes(std::uint16_t port) const {
    return present_ && port >= port::kBlasterBase &&
           port < port::kBlasterBase + port::kBlasterPortCount;
  }

  bool write(std::int64_t units, std::uint16_t port, std::uint8_t value);
  std::optional<std::uint8_t> read(std::uint16_t port);
  void addOutput(std::int64_t firstSample, std::span<float> out) {
    track_.addOutput(firstSample, out);
  }
  void restartAt(std::int64_t first) { track_.restartAt(first); }
  std::uint64_t samplesReceived() const { return received_; }
  bool active() const { return touched_; }

 private:
  void command(std::int64_t units, std::uint8_t value);
  void writeReset(std::int64_t units, std::uint8_t value);
  void setLevel(std::int64_t units);

  bool present_;
  bool touched_ = false;
  bool resetHigh_ = false;
  std::deque<std::uint8_t> answers_;
  std::uint8_t lastAnswer_ = 0xFF;
  std::uint8_t pendingCommand_ = 0;
  int argumentsLeft_ = 0;
  bool speakerOn_ = true;
  std::uint8_t sample_ = 0x80;
  LevelTrack track_;
  std::uint64_t received_ = 0;
};

}  // namespace tar::platform::sound
