// Which device answers each I/O port: the port map, and the accesses sent on
// to the device it names.
#include "platform/internal/machine_impl.h"

namespace tar::platform {

namespace {
constexpr std::uint8_t kFloatingBus = 0xFF;
}  // namespace

bool PortMap::claim(PortDevice device, std::uint16_t first, std::uint16_t count) {
  bool allFree = true;
  for (std::uint32_t port = first; port < std::uint32_t{first} + count && port <= 0xFFFF; ++port) {
    const auto p = static_cast<std::uint16_t>(port);
    if (deviceAt(p) != PortDevice::None) {
      allFree = false;
    } else if (p < kTablePorts) {
      table_[p] = device;
    } else {
      above_.emplace_back(p, device);
    }
  }
  return allFree;
}

PortDevice PortMap::deviceAbove(std::uint16_t port) const {
  for (const auto& [p, device] : above_) {
    if (p == port) return device;
  }
  return PortDevice::None;
}

void Machine::Impl::claimPorts() {
  // In this order: where a parallel port base from the settings falls on
  // another device's port, that device answers.
  ports.claim(PortDevice::InterruptController, port::kPicCommand, 2);
  pit.claimPorts(ports);
  vga.claimPorts(ports);
  sound->claimPorts(ports);
}

std::uint8_t Machine::Impl::readPort(Nanos t, std::uint16_t port) {
  switch (ports.deviceAt(port)) {
    case PortDevice::Vga:
      return vga.readPort(port);
    case PortDevice::InterruptController:
      return port == port::kPicMask ? picMask : 0x00;
    case PortDevice::Timer:
      return pit.read(t, port);
    case PortDevice::Speaker:
    case PortDevice::SoundBlaster:
    case PortDevice::ParallelDac:
      return sound->read(t, port).value_or(kFloatingBus);
    case PortDevice::None:
      break;
  }
  return kFloatingBus;
}

void Machine::Impl::writePort(Nanos t, std::uint16_t port, std::uint8_t value) {
  switch (ports.deviceAt(port)) {
    case PortDevice::Vga:
      vga.writePort(port, value);
      return;
    case PortDevice::InterruptController:
      // A command is an end of interrupt; the handlers' order needs nothing more.
      if (port == port::kPicMask) picMask = value;
      return;
    case PortDevice::Timer:
      if (pit.write(t, port, value))
        sound->channel2Loaded(t, pit.channel2Count(), pit.channel2Mode());
      updateNextEvent();
      return;
    case PortDevice::Speaker:
    case PortDevice::SoundBlaster:
    case PortDevice::ParallelDac:
      sound->write(t, port, value);
      return;
    case PortDevice::None:
      return;
  }
}

}  // namespace tar::platform
