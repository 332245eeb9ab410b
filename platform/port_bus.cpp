// Which device answers each I/O port.
#include "platform/internal/machine_impl.h"

namespace tar::platform {

namespace {
bool isVgaPort(std::uint16_t port) { return port >= 0x3C0 && port <= 0x3DF; }
bool isParallelPort(std::uint16_t port, std::uint16_t base) {
  return base != 0 && port >= base && port <= base + 2;
}
// The speaker gate, the DSP at 220h, the standard parallel ports and the ones
// the BIOS data area names.
bool isSoundPort(std::uint16_t port, const MachineSettings& settings) {
  return port == 0x61 || (port >= 0x220 && port <= 0x22F) || isParallelPort(port, 0x378) ||
         isParallelPort(port, 0x278) || isParallelPort(port, 0x3BC) ||
         isParallelPort(port, settings.lpt1) || isParallelPort(port, settings.lpt2);
}
}  // namespace

std::uint8_t Machine::Impl::readPort(Nanos t, std::uint16_t port) {
  if (isVgaPort(port)) return vga.readPort(port);
  switch (port) {
    case 0x20:
      return 0x00;
    case 0x21:
      return picMask;
    case 0x40:
    case 0x41:
    case 0x42:
      return pit.read(t, port);
    default:
      break;
  }
  if (isSoundPort(port, settings)) {
    if (const auto value = sound->read(t, port)) return *value;
    if (port == 0x61) return port61;
  }
  return 0xFF;
}

void Machine::Impl::writePort(Nanos t, std::uint16_t port, std::uint8_t value) {
  if (isVgaPort(port)) {
    vga.writePort(port, value);
    return;
  }
  switch (port) {
    case 0x20:
      return;  // end of interrupt; the handlers' order needs nothing more
    case 0x21:
      picMask = value;
      return;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      if (pit.write(t, port, value))
        sound->channel2Loaded(t, pit.channel2Count(), pit.channel2Mode());
      updateNextEvent();
      return;
    default:
      break;
  }
  if (isSoundPort(port, settings)) {
    if (port == 0x61) port61 = value;
    sound->write(t, port, value);
  }
}

}  // namespace tar::platform
