/*
 * Keeps one level track for each distinct parallel data port. A write finds its DAC by port and
 * records the new level at its time; addOutput later lets each written DAC add its track to the
 * caller's buffer.
 */
#include "platform/internal/sound_hardware/parallel_dac.h"

#include <algorithm>

#include "platform/internal/port_map.h"
#include "platform/ports.h"

namespace tar::platform::sound {

ParallelDacs::ParallelDacs(const MachineSettings& settings) {
  dacs_.reserve(5);  // no DAC (and its track) is moved
  // These five are the most that can be added, which is what the reserve covers.
  for (std::uint16_t port : {port::kParallelPrimary, port::kParallelSecondary,
                             port::kParallelMonochrome, settings.lpt1, settings.lpt2}) {
    // An LPT base equal to a usual one adds no second DAC.
    if (port == 0 || find(port) != nullptr) continue;
    dacs_.push_back({port, 0, false, LevelTrack(0.0f)});
  }
}

void ParallelDacs::claimPorts(PortMap& ports) const {
  for (const Dac& d : dacs_) ports.claim(PortDevice::ParallelDac, d.port);
}

ParallelDacs::Dac* ParallelDacs::find(std::uint16_t port) {
  auto it = std::find_if(dacs_.begin(), dacs_.end(), [&](const Dac& d) { return d.port == port; });
  return it == dacs_.end() ? nullptr : &*it;
}

bool ParallelDacs::write(std::int64_t units, std::uint16_t port, std::uint8_t value) {
  Dac* dac = find(port);
  if (dac == nullptr) return false;
  dac->data = value;
  dac->written = true;
  // Byte 0 gives -1, 128 gives 0 and 255 gives 127 / 128, about 0.992.
  dac->track.set(units, (static_cast<float>(value) - 128.0f) / 128.0f);
  ++received_;
  return true;
}

std::optional<std::uint8_t> ParallelDacs::read(std::uint16_t port) const {
  for (const Dac& d : dacs_) {
    if (d.port == port) return d.data;
  }
  return std::nullopt;
}

void ParallelDacs::addOutput(std::int64_t firstSample, std::span<float> out) {
  for (Dac& d : dacs_) {
    if (d.written) d.track.addOutput(firstSample, out);
  }
}

void ParallelDacs::restartAt(std::int64_t first) {
  for (Dac& d : dacs_) d.track.restartAt(first);
}

}  // namespace tar::platform::sound
