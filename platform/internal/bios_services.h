// The BIOS: video modes and the DAC block read, the keyboard buffer, the data
// area, and the timer interrupt's handler.
#pragma once

#include <array>

#include "platform/bios.h"
#include "platform/machine.h"

namespace tar::platform {

class BiosServices final : public Bios {
 public:
  explicit BiosServices(Machine& machine);
  // Fills the data area and installs the IRQ0 handler at vector 08h.
  void powerOn();

  void setVideoMode(std::uint8_t mode) override;
  std::uint8_t videoMode() const override { return mode_; }
  void readDacBlock(std::uint8_t first, std::uint16_t count, std::uint8_t* destination) override;
  void clearWindow(std::uint8_t top, std::uint8_t left, std::uint8_t bottom, std::uint8_t right,
                   std::uint8_t attribute) override;

  bool keyAvailable() override { return waiting_ > 0; }
  std::uint16_t readKey() override;
  bool pushKey(std::uint16_t code) override;
  int keysWaiting() const override { return waiting_; }

  std::uint8_t pollTickLow() override;
  std::uint32_t tickCount() const override;
  // Calls of the user tick (1Ch) by the IRQ0 handler since power-on.
  std::uint64_t userTicks() const { return userTicks_; }

  // Ticks in a day: the counter goes back to 0 when it reaches this.
  static constexpr std::uint32_t kTicksPerDay = 0x1800B0;

 private:
  void timerTick();

  Machine& machine_;
  Machine::Impl* impl_ = nullptr;
  const std::uint8_t* tickLow_ = nullptr;  // the counter's low byte in memory
  std::uint8_t mode_ = kTextMode;
  std::array<std::uint16_t, kKeyBufferSize> keys_{};
  int first_ = 0;
  int waiting_ = 0;
  std::uint64_t userTicks_ = 0;
};

}  // namespace tar::platform
