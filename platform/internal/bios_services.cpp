/*
 * Keeps the BIOS state in two places: the video mode, tick count and port bases stand in emulated
 * memory at segment 0040h, while keys wait in a ring of their own. powerOn must run before
 * pollTickLow, since it stores the pointers that poll reads through; it also points vector 08h at
 * timerTick, which advances the count. The host fills the ring through pushKey, and readKey drains
 * it, letting emulated time pass while it is empty.
 */
#include "platform/internal/bios_services.h"

#include <algorithm>

#include "platform/host_hooks.h"
#include "platform/internal/machine_impl.h"
#include "platform/interrupts.h"
#include "platform/machine.h"

namespace tar::platform {

namespace {
constexpr std::uint16_t kDataSegment = data_area::kSegment;
constexpr std::uint16_t kTickCounter = 0x006C;
constexpr std::uint16_t kMidnightFlag = 0x0070;
constexpr std::uint16_t kVideoModeByte = 0x0049;
constexpr Nanos kKeyWaitStep = 1'000'000;
}  // namespace

BiosServices::BiosServices(Machine& machine) : machine_(machine) {}

void BiosServices::powerOn() {
  const MachineSettings& s = machine_.settings();
  machine_.pokeWord(kDataSegment, data_area::kLpt1Base, s.lpt1);
  machine_.pokeWord(kDataSegment, data_area::kLpt2Base, s.lpt2);
  *machine_.at(kDataSegment, kVideoModeByte) = mode_;
  impl_ = &machine_.impl();
  tickLow_ = machine_.at(kDataSegment, kTickCounter);
  Interrupts& interrupts = machine_.interrupts();
  interrupts.setVector(0x08, interrupts.install([this] { timerTick(); }));
}

// IRQ0: raise the day's tick count, call the user tick (1Ch), end the interrupt.
void BiosServices::timerTick() {
  std::uint32_t ticks = tickCount() + 1;
  // The count runs from 0 to kTicksPerDay - 1; the tick that would reach kTicksPerDay stores 0 and
  // sets the midnight flag.
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    *machine_.at(kDataSegment, kMidnightFlag) = 1;
  }
  machine_.pokeWord(kDataSegment, kTickCounter, static_cast<std::uint16_t>(ticks));
  machine_.pokeWord(kDataSegment, kTickCounter + 2, static_cast<std::uint16_t>(ticks >> 16));
  ++userTicks_;
  // Raised after the new count is stored, so a user handler that reads the counter sees this tick.
  machine_.interrupts().raise(0x1C);
  machine_.interrupts().endOfInterrupt();
}

void BiosServices::setVideoMode(std::uint8_t mode) {
  // Bit 7 asks a VGA BIOS to keep the screen contents; here it is dropped, so 93h acts as 13h and
  // still clears the window.
  mode &= 0x7F;
  Machine::Impl& m = machine_.impl();
  if (mode == kGraphicsMode) {
    m.vga.setGraphicsMode();
    std::fill_n(machine_.videoWindow().begin(), 64 * 1024, std::uint8_t{0});
  } else if (mode == kTextMode) {
    m.vga.setTextMode();
    m.text.clear(0, 0, kTextRows - 1, kTextColumns - 1, 0x07);
    m.text.setCursor(0, 0);
  } else {
    return;  // modes the machine does not have are refused, as by a VGA BIOS without them
  }
  mode_ = mode;
  *machine_.at(kDataSegment, kVideoModeByte) = mode_;
}

void BiosServices::readDacBlock(std::uint8_t first, std::uint16_t count,
                                std::uint8_t* destination) {
  const auto& dac = machine_.vga().dac();
  for (std::uint16_t i = 0; i < count; ++i) {
    // Register numbers wrap at 256: first 250 with count 10 reads 250 to 255, then 0 to 3.
    const std::size_t entry = (first + i) & 0xFF;
    for (std::size_t k = 0; k < 3; ++k) *destination++ = dac[entry * 3 + k];
  }
}

void BiosServices::clearWindow(std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
                               std::uint8_t right, std::uint8_t attribute) {
  machine_.impl().text.clear(top, left, bottom, right, attribute);
}

std::uint16_t BiosServices::readKey() {
  while (waiting_ == 0) {
    HostHooks* hooks = machine_.hostHooks();
    if (hooks == nullptr || !hooks->onKeyWait(machine_)) throw NoMoreInput{};
    // The hook may have pushed a key itself; then it is returned with no emulated time spent.
    if (waiting_ == 0) machine_.idle(kKeyWaitStep);
  }
  const std::uint16_t code = keys_[static_cast<std::size_t>(first_)];
  first_ = (first_ + 1) % kKeyBufferSize;
  --waiting_;
  return code;
}

bool BiosServices::pushKey(std::uint16_t code) {
  if (waiting_ == kKeyBufferSize) return false;
  // The slot behind the last waiting key: with first_ 13 and 4 waiting, 17 % 15 gives slot 2.
  keys_[static_cast<std::size_t>((first_ + waiting_) % kKeyBufferSize)] = code;
  ++waiting_;
  return true;
}

std::uint8_t BiosServices::pollTickLow() {
  Machine::Impl& m = *impl_;
  // Read before the poll's time is charged, so a tick falling within that time shows only in the
  // next poll.
  const std::uint8_t low = *tickLow_;
  m.advance(m.settings.pollNs);
  return low;
}

std::uint32_t BiosServices::tickCount() const {
  return machine_.peekWord(kDataSegment, kTickCounter) |
         std::uint32_t{machine_.peekWord(kDataSegment, kTickCounter + 2)} << 16;
}

}  // namespace tar::platform
