/*
 * Keeps the vectors as four bytes each in the machine's own memory and maps the far addresses they
 * hold to C++ handlers. A handler gets its address from install, setVector stores it, and raise or
 * takeIrq0 reads it back and passes it to call. Changing those bytes in memory therefore redirects
 * the interrupt.
 */
#include "platform/internal/interrupt_table.h"

#include <stdexcept>

#include "platform/internal/machine_impl.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace tar::platform {

InterruptTable::InterruptTable(Machine& machine, std::uint8_t* memory)
    : machine_(machine), memory_(memory) {}

void InterruptTable::powerOn() {
  for (int n = 0; n < 256; ++n) setVector(static_cast<std::uint8_t>(n), kIret);
}

FarPtr InterruptTable::install(Handler handler) {
  // Offsets 1000h to FF52h leave room for EF53h handlers, so no handler can land on the IRET at
  // FF53h.
  if (handlers_.size() >= 0xFF53u - kFirstHandlerOffset) {
    throw std::length_error("no room left for another interrupt handler");
  }
  handlers_.push_back(std::make_unique<Handler>(std::move(handler)));
  return FarPtr{kHandlerSegment,
                static_cast<std::uint16_t>(kFirstHandlerOffset + handlers_.size() - 1)};
}

FarPtr InterruptTable::vector(std::uint8_t number) const {
  const std::uint8_t* v = memory_ + std::size_t{number} * 4;
  return FarPtr{static_cast<std::uint16_t>(v[2] | v[3] << 8),
                static_cast<std::uint16_t>(v[0] | v[1] << 8)};
}

void InterruptTable::setVector(std::uint8_t number, FarPtr address) {
  std::uint8_t* v = memory_ + std::size_t{number} * 4;
  v[0] = static_cast<std::uint8_t>(address.offset);
  v[1] = static_cast<std::uint8_t>(address.offset >> 8);
  v[2] = static_cast<std::uint8_t>(address.segment);
  v[3] = static_cast<std::uint8_t>(address.segment >> 8);
}

void InterruptTable::call(FarPtr address) {
  if (address.segment != kHandlerSegment || address.offset < kFirstHandlerOffset) return;
  const std::size_t index = address.offset - kFirstHandlerOffset;
  // The IRET address also passes the segment test, but its index, EF53h, is beyond the last
  // possible handler, so calling it does nothing.
  if (index >= handlers_.size() || !*handlers_[index]) return;
  (*handlers_[index])();
}

void InterruptTable::raise(std::uint8_t number) {
  const bool saved = flagEnabled_;
  flagEnabled_ = false;  // INT clears the interrupt flag; IRET restores it
  call(vector(number));
  flagEnabled_ = saved;
}

void InterruptTable::enable() {
  flagEnabled_ = true;
  // Inside the IRQ0 handler just the flag changes, so a waiting interrupt is not started from
  // here.
  if (!inHandler_) machine_.impl().interruptsMayRun();
}

void InterruptTable::endOfInterrupt() { machine_.out(port::kPicCommand, port::kEndOfInterrupt); }

void InterruptTable::takeIrq0() {
  inHandler_ = true;
  flagEnabled_ = false;
  struct Restore {
    InterruptTable& t;
    // The destructor also runs when the handler leaves by an exception, such as the one DOS exit
    // throws.
    ~Restore() {
      t.inHandler_ = false;
      t.flagEnabled_ = true;
    }
  } restore{*this};
  call(vector(8));
}

}  // namespace tar::platform
