/*
 * Works out counts from emulated time instead of ticking: a control word stops a channel, the
 * count bytes after it start it again, and reads compute what the counter holds at that moment.
 * Channel 0 is tracked by the timer clock of its next IRQ0, so irqRaised() must be called for each
 * one due. schedule() has to follow each change to that clock or to the channel's waiting state.
 */
#include "platform/internal/pit.h"

#include "platform/internal/clock_math.h"
#include "platform/internal/port_map.h"
#include "platform/ports.h"

namespace tar::platform {

Pit::Pit() {
  channels_[2].divisor = 0;
  schedule();
}

void Pit::claimPorts(PortMap& ports) const {
  ports.claim(PortDevice::Timer, port::kTimerChannel0, port::kTimerPortCount);
}

void Pit::schedule() {
  nextIrqNs_ = channels_[0].waitingForCount ? kNever : clock::nsOfPitClock(nextIrqClock_);
}

void Pit::irqRaised() {
  ++irqs_;
  // A count written while running takes effect from the next period on.
  nextIrqClock_ += channels_[0].divisor;
  schedule();
}

bool Pit::writeCount(Channel& c, std::uint8_t value) {
  std::uint32_t count = 0;
  switch (c.access) {
    case 1:
      count = value;
      break;
    case 2:
      count = std::uint32_t{value} << 8;
      break;
    default:
      if (!c.highNext) {
        c.lowByte = value;
        c.highNext = true;
        return false;
      }
      c.highNext = false;
      // Low byte 0xA9, then high byte 0x04, give 0x04A9 = 1193; until the second byte comes the
      // old divisor stays in force.
      count = std::uint32_t{value} << 8 | c.lowByte;
      break;
  }
  c.divisor = count == 0 ? 65536 : count;
  return true;
}

bool Pit::write(std::int64_t t, std::uint16_t port, std::uint8_t value) {
  if (port == port::kTimerControl) {
    const int channel = value >> 6;
    if (channel == 3) return false;  // read-back command: nothing to latch here
    Channel& c = channels_[channel];
    const std::uint8_t access = (value >> 4) & 3;
    if (access == 0) {
      c.latch = currentCount(c, t);
      c.latched = true;
      c.latchHighNext = false;
      return false;
    }
    c.access = access;
    c.mode = (value >> 1) & 7;
    if (c.mode > 5) c.mode -= 4;  // modes 6 and 7 are modes 2 and 3
    c.highNext = false;
    c.waitingForCount = true;
    if (channel == 0) schedule();
    return false;
  }
  const int channel = port - port::kTimerChannel0;
  if (channel < 0 || channel > 2) return false;
  Channel& c = channels_[channel];
  if (!writeCount(c, value)) return false;
  // A channel already running keeps its loadClock and, for channel 0, the IRQ0 already due; only
  // its divisor has changed.
  if (c.waitingForCount) {
    // Counting starts at the next clock with the new count.
    c.waitingForCount = false;
    c.loadClock = clock::pitClocksAt(t) + 1;
    if (channel == 0) {
      // A count of 1193 written during clock 1000 loads at 1001 and raises IRQ0 at 2194.
      nextIrqClock_ = c.loadClock + c.divisor;
      schedule();
    }
  }
  return channel == 2;
}

std::uint16_t Pit::currentCount(const Channel& c, std::int64_t t) const {
  if (c.waitingForCount) return static_cast<std::uint16_t>(c.divisor);
  const std::int64_t clocks = clock::pitClocksAt(t);
  // Measured back from the IRQ, because divisor may already hold the count for the next period.
  if (&c == &channels_[0]) return static_cast<std::uint16_t>(nextIrqClock_ - clocks);
  if (clocks < c.loadClock) return static_cast<std::uint16_t>(c.divisor);
  return static_cast<std::uint16_t>(c.divisor - (clocks - c.loadClock) % c.divisor);
}

std::uint8_t Pit::read(std::int64_t t, std::uint16_t port) {
  const int channel = port - port::kTimerChannel0;
  if (channel < 0 || channel > 2) return 0xFF;
  Channel& c = channels_[channel];
  std::uint16_t count = c.latched ? c.latch : currentCount(c, t);
  bool high = false;
  if (c.access == 2) {
    high = true;
  } else if (c.access == 3) {
    high = c.latchHighNext;
    c.latchHighNext = !c.latchHighNext;
  }
  // The flag was flipped above: true after a low byte, which keeps the latch for the high byte,
  // and false after the high byte, which releases it.
  if (c.access != 3 || !c.latchHighNext) c.latched = false;
  return static_cast<std::uint8_t>(high ? count >> 8 : count & 0xFF);
}

}  // namespace tar::platform
