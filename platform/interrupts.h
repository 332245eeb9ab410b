// Interrupt vectors and handlers of the emulated PC.
//
// Handlers are C++ callables placed at an address of their own; the vector
// table at 0000:0000 holds segment:offset pairs as on a real PC, so code can
// read a vector, replace it and chain to the old one with call().
#pragma once

#include <cstdint>
#include <functional>

namespace tar::platform {

struct FarPtr {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

class Interrupts {
 public:
  using Handler = std::function<void()>;

  virtual ~Interrupts() = default;
  // Places a handler in memory and returns its address.
  virtual FarPtr install(Handler handler) = 0;
  virtual FarPtr vector(std::uint8_t number) const = 0;
  virtual void setVector(std::uint8_t number, FarPtr address) = 0;
  // Calls the code at `address` (chaining to a previous handler). An address
  // that holds no handler is treated as an IRET.
  virtual void call(FarPtr address) = 0;
  // Raises software interrupt `number` (calls its vector).
  virtual void raise(std::uint8_t number) = 0;
  // CLI / STI. While disabled, hardware interrupts wait.
  virtual void disable() = 0;
  virtual void enable() = 0;
  virtual bool enabled() const = 0;
  // True while a hardware interrupt handler runs.
  virtual bool inHandler() const = 0;
  // Non-specific end of interrupt to the PIC (one port write: kEndOfInterrupt to kPicCommand).
  virtual void endOfInterrupt() = 0;
};

}  // namespace tar::platform
