// 8-bit DACs on parallel ports' data registers: each byte written becomes
// the level (byte - 128) / 128 until the next one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/internal/sound_hardware/level_track.h"
#include "platform/settings.h"

namespace tar::platform {
class PortMap;
}

namespace tar::platform::sound {

class ParallelDacs {
 public:
  // Decodes the data registers at the usual parallel port bases
  // (platform/ports.h) and at the LPT bases of the settings.
  explicit ParallelDacs(const MachineSettings& settings);

  // Each DAC's data register that no other device has claimed before.
  void claimPorts(PortMap& ports) const;

  bool write(std::int64_t units, std::uint16_t port, std::uint8_t value);
  std::optional<std::uint8_t> read(std::uint16_t port) const;
  void addOutput(std::int64_t firstSample, std::span<float> out);
  void restartAt(std::int64_t first);
  std::uint64_t samplesReceived() const { return received_; }
  bool active() const { return received_ != 0; }

 private:
  struct Dac {
    std::uint16_t port;
    std::uint8_t data = 0;
    bool written = false;
    LevelTrack track;  // centred until the first write
  };
  Dac* find(std::uint16_t port);
  std::vector<Dac> dacs_;
  std::uint64_t received_ = 0;
};

}  // namespace tar::platform::sound
