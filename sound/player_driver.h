// The module player's entry: six functions; none returns a result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tar::sound {

class PlayerDriver {
 public:
  virtual ~PlayerDriver() = default;
  // Where the samples go: a MusicState OutputPort.
  virtual void SetOutput(std::uint16_t port) = 0;
  // `module` points at the module area of the PlayerBlock, `areaBytes` long
  // (the player never reads beyond it); a play count of 0 loops for ever.
  virtual void LoadModule(const std::uint8_t* module, std::size_t areaBytes,
                          std::uint16_t playCount) = 0;
  // The mixing rate in Hz (never 0).
  virtual void SetRate(std::uint16_t hz) = 0;
  // Ignored while playing; resumes where Stop left off.
  virtual void Start() = 0;
  // Ignored when not playing.
  virtual void Stop() = 0;
  // 0..64: all channels scaled by volume / 64.
  virtual void SetVolume(std::uint8_t volume) = 0;
};

}  // namespace tar::sound
