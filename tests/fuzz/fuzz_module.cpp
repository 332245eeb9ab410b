// Fuzz target: the bytes are the module as the reader leaves it in the
// module area; the player checks it, hands it to the mixer and plays a
// little of it through the parallel-port DAC, pausing once.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/stm_module.h"
#include "platform/machine.h"
#include "sound/module_player.h"

namespace {

using namespace tar;

constexpr platform::Nanos kMillisecond = 1000000;

platform::MachineSettings Settings() {
  platform::MachineSettings settings;
  settings.mirrorConsole = false;
  return settings;
}

void PlayModule(platform::Machine& machine, const std::uint8_t* bytes, std::size_t size) {
  // Exactly what the reader can give, in a block of its own size.
  const std::vector<std::uint8_t> module(bytes, bytes + std::min(size, formats::kStmLargestModule));
  int warnings = 0;
  sound::ModulePlayer player(machine, [&](std::string_view) { ++warnings; });
  player.SetOutput(0x0378);
  player.LoadModule(module.data(), module.size(), 0);
  player.SetRate(7000);
  player.Start();
  machine.idle(150 * kMillisecond);
  player.SetVolume(20);
  player.Stop();
  player.Start();
  machine.idle(50 * kMillisecond);
  player.Stop();
  // A module is either played or told about, once.
  if (warnings > 1 || (warnings == 1) == player.moduleLoaded()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made once, and power-cycled after each input: what a run makes in the
  // machine, it frees (libFuzzer counts that as no leak, and runs the input
  // only once).
  static platform::Machine machine(Settings());
  PlayModule(machine, data, size);
  machine.powerCycle(Settings());
  return 0;
}
