// Inside the machine: which device answers each I/O port, as one flat table
// indexed by port (the bus looks a port up on every access). Each device
// claims the ports it answers while the machine is built.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ports.h"

namespace tar::platform {

class PortMap {
 public:
  // Gives the `count` ports from `first` on to `device`. A port that a device
  // has already claimed stays with it (the first claim wins, as the bus
  // hears only one device). Returns whether every port was free.
  bool claim(PortDevice device, std::uint16_t first, std::uint16_t count = 1);

  PortDevice deviceAt(std::uint16_t port) const {
    if (port < kTablePorts) [[likely]]
      return table_[port];
    return deviceAbove(port);
  }

 private:
  // The PC's own devices and its cards decode ten address lines; only a
  // parallel port base from the settings lies above.
  static constexpr std::size_t kTablePorts = 0x400;
  PortDevice deviceAbove(std::uint16_t port) const;

  std::array<PortDevice, kTablePorts> table_{};
  std::vector<std::pair<std::uint16_t, PortDevice>> above_;
};

}  // namespace tar::platform
