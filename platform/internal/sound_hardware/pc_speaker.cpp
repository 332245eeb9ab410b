#include "platform/internal/sound_hardware/pc_speaker.h"

#include <cmath>

#include "platform/internal/port_map.h"
#include "platform/ports.h"
#include "platform/timer.h"

namespace tar::platform::sound {

namespace {
constexpr double kUnitsPerPitCount = 1e9 * static_cast<double>(kUnitsPerNs) / kPitHz;
}

void PcSpeaker::claimPorts(PortMap& ports) const {
  ports.claim(PortDevice::Speaker, port::kSpeakerControl);
}

// Sets the cone's level from `units` on, and schedules OUT2's rise if it is
// still to come.
void PcSpeaker::follow(std::int64_t units) {
  touched_ = true;
  track_.dropFrom(units);
  const bool data = (control_ & 2) != 0;
  track_.set(units, data && out2At(units) ? 1.0f : 0.0f);
  if (!out2At(units) && out2HighAt_ != kNever) track_.set(out2HighAt_, data ? 1.0f : 0.0f);
}

void PcSpeaker::writeControl(std::int64_t units, std::uint8_t value) {
  const bool gateRose = (value & 1) != 0 && (control_ & 1) == 0;
  control_ = value;
  if (gateRose && out2HighAt_ == kNever) {
    // A count loaded while the gate was low starts when it rises.
    out2HighAt_ = units + countUnits_;
  }
  follow(units);
}

std::uint8_t PcSpeaker::readControl(std::int64_t units) const {
  // Bit 4 toggles with each memory refresh (every 15.085 us), bit 5 is OUT2.
  const bool refresh = ((units / (15085 * kUnitsPerNs)) & 1) != 0;
  return static_cast<std::uint8_t>((control_ & 0x0F) | (refresh ? 0x10 : 0) |
                                   (out2At(units) ? 0x20 : 0));
}

void PcSpeaker::channel2Loaded(std::int64_t units, std::uint16_t count, std::uint8_t mode) {
  ++received_;
  const double pitCounts = count == 0 ? 65536.0 : static_cast<double>(count);
  countUnits_ = static_cast<std::int64_t>(std::llround(pitCounts * kUnitsPerPitCount));
  if (mode != 0) {
    out2HighAt_ = units;
  } else if ((control_ & 1) == 0) {
    out2HighAt_ = kNever;
  } else {
    out2HighAt_ = units + countUnits_;
  }
  follow(units);
}

}  // namespace tar::platform::sound
