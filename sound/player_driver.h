// The module player's entry: one call with a function number 0..5 and that
// function's arguments; no function returns a result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tar::sound {

enum class PlayerFunction : std::uint8_t {
  SetOutput = 0,   // argument: OutputPort
  LoadModule = 1,  // arguments: module address, play count (0: loop for ever)
  SetRate = 2,     // argument: mixing rate in Hz (never 0)
  Start = 3,       // ignored while playing; resumes where Stop left off
  Stop = 4,        // ignored when not playing
  SetVolume = 5,   // argument: 0..64, all channels scaled by volume / 64
};

class PlayerDriver {
 public:
  virtual ~PlayerDriver() = default;
  virtual void SetOutput(std::uint16_t port) = 0;
  // `module` points at the module area of the PlayerBlock, `areaBytes` long
  // (the player never reads beyond it).
  virtual void LoadModule(const std::uint8_t* module, std::size_t areaBytes,
                          std::uint16_t playCount) = 0;
  virtual void SetRate(std::uint16_t hz) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void SetVolume(std::uint8_t volume) = 0;
};

}  // namespace tar::sound
