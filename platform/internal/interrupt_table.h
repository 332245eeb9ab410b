// The interrupt vector table at 0000:0000 and the handlers placed in the
// BIOS ROM segment (F000h), one offset each.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/interrupts.h"

namespace tar::platform {

class Machine;

class InterruptTable final : public Interrupts {
 public:
  static constexpr std::uint16_t kHandlerSegment = 0xF000;
  static constexpr std::uint16_t kFirstHandlerOffset = 0x1000;
  static constexpr FarPtr kIret{0xF000, 0xFF53};  // an IRET and nothing else

  InterruptTable(Machine& machine, std::uint8_t* memory);
  // Points every vector at the IRET.
  void powerOn();

  FarPtr install(Handler handler) override;
  FarPtr vector(std::uint8_t number) const override;
  void setVector(std::uint8_t number, FarPtr address) override;
  void call(FarPtr address) override;
  void raise(std::uint8_t number) override;
  void disable() override { flagEnabled_ = false; }
  void enable() override;
  bool enabled() const override { return flagEnabled_; }
  bool inHandler() const override { return inHandler_; }
  void endOfInterrupt() override;

  // Runs the IRQ0 handler (vector 08h) as the CPU takes the interrupt: the
  // interrupt flag is clear while it runs and restored afterwards.
  void takeIrq0();

 private:
  Machine& machine_;
  std::uint8_t* memory_;
  // Each on the heap: one that runs stays put while it adds another.
  std::vector<std::unique_ptr<Handler>> handlers_;
  bool flagEnabled_ = true;
  bool inHandler_ = false;
};

}  // namespace tar::platform
