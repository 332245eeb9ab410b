// The 8253/8254 timer as far as the show and the sound devices use it.
// It is programmed through its ports (platform/ports.h); this view only reads it.
#pragma once

#include <cstdint>

namespace tar::platform {

inline constexpr std::uint32_t kPitHz = 1193181;

class Timer {
 public:
  virtual ~Timer() = default;
  // Channel 0's reload value; 0 in the register counts as 65536.
  virtual std::uint32_t channel0Divisor() const = 0;
  virtual std::uint8_t channel0Mode() const = 0;
  // Number of IRQ0s since power-on.
  virtual std::uint64_t irq0Count() const = 0;
  // Channel 2 (the speaker's): last count loaded and its mode.
  virtual std::uint16_t channel2Count() const = 0;
  virtual std::uint8_t channel2Mode() const = 0;
};

}  // namespace tar::platform
