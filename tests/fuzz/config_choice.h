// What the device-choice targets share: how an input is read, and what the
// choice must have left behind.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bios.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "sound/output_device.h"

namespace tar::fuzz {

// The first byte picks what stands under the name intro.cfg and the speed
// class; the rest are the file's bytes or the keys typed at the prompt.
enum class ConfigKind { File, Nothing, Folder, LinkToFile, DanglingLink, Fifo };
inline constexpr int kConfigKinds = 6;
// A speed count for each speed class, fastest first, standing in for the
// measurement.
inline constexpr std::array<std::uint16_t, 5> kClassSpeedCounts{60, 44, 33, 20, 0};

struct ConfigInput {
  ConfigKind kind;
  std::uint16_t speedCount;
  std::vector<std::uint8_t> rest;
};

inline ConfigInput ReadConfigInput(const std::uint8_t* bytes, std::size_t size) {
  return {static_cast<ConfigKind>(bytes[0] % kConfigKinds),
          kClassSpeedCounts[(bytes[0] / kConfigKinds) % kClassSpeedCounts.size()],
          {bytes + 1, bytes + size}};
}

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Runs the choice on `machine`, typing the rest when nothing is there, and
// checks the state it leaves. False when the prompt waited for a digit that
// none of the keys gave.
inline bool ChooseAndCheck(platform::Machine& machine, const ConfigInput& input) {
  if (input.kind == ConfigKind::Nothing) {
    for (std::size_t i = 0; i < input.rest.size() && i < platform::Bios::kKeyBufferSize; ++i) {
      machine.bios().pushKey(static_cast<std::uint16_t>(input.rest[i]));
    }
  }
  sound::MusicState state;
  try {
    sound::SelectOutputDevice(machine, state, input.speedCount);
  } catch (const platform::NoMoreInput&) {
    Check(input.kind == ConfigKind::Nothing);
    return false;
  }
  Check(state.MusicAvailable <= 1 && state.MusicPlaying <= 1);
  const bool known = state.OutputPort == sound::kNoMusicPort || state.OutputPort == 0x0378 ||
                     state.OutputPort == 0x0000 || state.OutputPort == 0x0042;
  Check(known);
  if (state.OutputPort == sound::kNoMusicPort) Check(state.MusicAvailable == 0);
  if (input.speedCount < 20) Check(state.MusicAvailable == 0 && state.MixingRate == 0);
  const bool stored = input.kind == ConfigKind::File || input.kind == ConfigKind::LinkToFile;
  if (stored && !input.rest.empty() && input.rest[0] > sound::kHighestDevice) {
    Check(state.MusicAvailable == 0);
  }
  return true;
}

}  // namespace tar::fuzz
