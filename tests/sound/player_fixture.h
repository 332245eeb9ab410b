// A machine with the test module in its memory and a module player on it.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio_capture.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "sound/module_player.h"
#include "stm_fixture.h"

namespace tar::sound::testing {

inline constexpr platform::Nanos kSecond = 1'000'000'000;
inline constexpr std::uint16_t kModuleSegment = 0x3000;

struct PlayerRig {
  explicit PlayerRig(platform::MachineSettings settings = quiet())
      : machine(settings),
        player(machine, [this](std::string_view t) { warnings.emplace_back(t); }) {
    machine.setAudioSink(&audio);
  }
  static platform::MachineSettings quiet() {
    platform::MachineSettings s;
    s.mirrorConsole = false;
    return s;
  }

  // Puts `module` into emulated memory and hands it to the player.
  void load(const std::vector<std::uint8_t>& module) {
    std::memcpy(machine.at(kModuleSegment), module.data(), module.size());
    player.LoadModule(machine.at(kModuleSegment), module.size(), 0);
  }
  void setUp(std::uint16_t port, std::uint16_t rate,
             const std::vector<std::uint8_t>& module = MakeStm()) {
    player.SetOutput(port);
    load(module);
    player.SetRate(rate);
  }
  // The sample values written to `port` at or after `from`.
  std::vector<std::uint8_t> samplesTo(std::uint16_t port, platform::Nanos from = 0) const {
    std::vector<std::uint8_t> out;
    for (const auto& w : machine.portWrites()) {
      if (w.port == port && !w.word && w.time >= from)
        out.push_back(static_cast<std::uint8_t>(w.value));
    }
    return out;
  }

  platform::Machine machine;
  AudioCapture audio;
  std::vector<std::string> warnings;
  ModulePlayer player;
};

}  // namespace tar::sound::testing
