// Fuzz target: the output device choice. The first byte picks what stands
// in the current directory under the name intro.cfg (a file holding the rest
// of the bytes, nothing at all, a folder, a link to such a file, a dangling
// link); when there is nothing, the rest are the keys typed at the prompt.
// The choice must end with a port from the table or no music, and must
// never change or follow what was there.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/bios.h"
#include "platform/machine.h"
#include "sound/output_device.h"
#include "tests/robust/program_run.h"

namespace {

using namespace tar;
namespace fs = std::filesystem;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void ChooseDevice(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return;
  const int kind = bytes[0] % 5;
  const std::vector<std::uint8_t> rest(bytes + 1, bytes + size);
  robust::TempDir dir;
  const fs::path cfg = dir / "intro.cfg";
  switch (kind) {
    case 0:
      robust::WriteBytes(cfg, rest);
      break;
    case 1:
      break;
    case 2:
      fs::create_directory(cfg);
      break;
    case 3:
      robust::WriteBytes(dir / "elsewhere", rest);
      fs::create_symlink("elsewhere", cfg);
      break;
    case 4:
      fs::create_symlink("nowhere", cfg);
      break;
  }
  const auto before = robust::Snapshot(dir.path());

  platform::MachineSettings settings;
  settings.currentDirectory = dir.path();
  settings.mirrorConsole = false;
  // The fastest speed class with a fifth of the default polls.
  settings.pollNs = 500;
  platform::Machine machine(settings);
  if (kind == 1) {
    for (std::size_t i = 0; i < rest.size() && i < platform::Bios::kKeyBufferSize; ++i) {
      machine.bios().pushKey(static_cast<std::uint16_t>(rest[i]));
    }
  }
  sound::MusicState state;
  try {
    sound::SelectOutputDevice(machine, state);
  } catch (const platform::NoMoreInput&) {
    // The prompt waits for a digit that none of the keys gave.
    Check(kind == 1);
    return;
  }
  Check(state.MusicAvailable <= 1 && state.MusicPlaying <= 1);
  const bool known = state.OutputPort == sound::kNoMusicPort || state.OutputPort == 0x0378 ||
                     state.OutputPort == 0x0000 || state.OutputPort == 0x0042;
  Check(known);
  if (state.OutputPort == sound::kNoMusicPort) Check(state.MusicAvailable == 0);
  const auto after = robust::Snapshot(dir.path());
  if (kind == 1) {
    // Created new, holding the one digit typed.
    Check(after.size() == 1 && after.at("intro.cfg").size() == 6 &&
          static_cast<std::uint8_t>(after.at("intro.cfg")[5]) <= sound::kHighestDevice);
  } else {
    Check(after == before);
  }
  if ((kind == 0 || kind == 3) && !rest.empty() && rest[0] > sound::kHighestDevice) {
    Check(state.MusicAvailable == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ChooseDevice(data, size);
  return 0;
}
