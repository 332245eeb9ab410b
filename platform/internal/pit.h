// The 8253/8254 timer: channel 0 (IRQ0) and channel 2 (the speaker's), as
// programmed through the channels' ports and the control word's
// (platform/ports.h).
#pragma once

#include <cstdint>
#include <limits>

#include "platform/timer.h"

namespace tar::platform {

class PortMap;

class Pit final : public Timer {
 public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  Pit();

  // The timer decodes its three channels and the control word.
  void claimPorts(PortMap& ports) const;
  // A port write at time t. Returns true when channel 2 has just been loaded.
  bool write(std::int64_t t, std::uint16_t port, std::uint8_t value);
  std::uint8_t read(std::int64_t t, std::uint16_t port);

  // Time of channel 0's next IRQ0 (kNever while it waits for a count).
  std::int64_t nextIrqTime() const { return nextIrqNs_; }
  // That IRQ0 has come: count it and schedule the next.
  void irqRaised();

  std::uint32_t channel0Divisor() const override { return channels_[0].divisor; }
  std::uint8_t channel0Mode() const override { return channels_[0].mode; }
  std::uint64_t irq0Count() const override { return irqs_; }
  std::uint16_t channel2Count() const override {
    return static_cast<std::uint16_t>(channels_[2].divisor);
  }
  std::uint8_t channel2Mode() const override { return channels_[2].mode; }

 private:
  struct Channel {
    std::uint32_t divisor = 65536;  // 0 in the register counts as 65536
    std::uint8_t mode = 3;
    std::uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
    bool highNext = false;    // low/high access: the high byte comes next
    std::uint8_t lowByte = 0;
    bool waitingForCount = false;  // a control word stopped it until a count comes
    bool latched = false;
    std::uint16_t latch = 0;
    bool latchHighNext = false;
    std::int64_t loadClock = 0;  // timer clock at which the count was loaded
  };
  // Returns true when a whole count has been written.
  bool writeCount(Channel& c, std::uint8_t value);
  std::uint16_t currentCount(const Channel& c, std::int64_t t) const;
  void schedule();

  Channel channels_[3];
  std::int64_t nextIrqClock_ = 65536;
  std::int64_t nextIrqNs_ = kNever;
  std::uint64_t irqs_ = 0;
};

}  // namespace tar::platform
