// Fuzz target: the bytes are the program file of a fresh emulated PC, read
// by start-up's readers (load image, driver image, faces, sine table, both
// bitmap sets with their stashes, font, logo picture, module). A bad file
// must end in the reader's one message and exit, never anywhere else.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "display/display.h"
#include "formats/stm_module.h"
#include "platform/machine.h"
#include "resources/bitmap_set.h"
#include "resources/logo_picture.h"
#include "resources/read_resources.h"
#include "tests/robust/program_run.h"

namespace {

using namespace tar;

void ReadProgramFile(const std::uint8_t* bytes, std::size_t size) {
  robust::TempDir dir;
  robust::WriteBytes(dir / "tarmelin.exe", {bytes, bytes + size});
  platform::MachineSettings settings;
  settings.currentDirectory = dir.path();
  settings.mirrorConsole = false;
  platform::Machine machine(settings);

  // Blocks of exactly their sizes, so that any overrun is seen.
  std::vector<std::uint8_t> stashA(resources::kBitmapStashASize),
      stashB(resources::kBitmapStashBSize);
  std::vector<std::uint8_t> player(resources::kPlayerBlockSize), background(64000);
  auto data = std::make_unique<resources::ResourceData>();
  data->BitmapStashA = stashA.data();
  data->BitmapStashB = stashB.data();
  data->PlayerBlock = player.data();
  std::array<std::uint8_t, 768> palette{};

  try {
    resources::ResourceStream stream = resources::ReadResources(machine, *data);
    display::DisplayState displayState;
    display::Display(machine, displayState).EnterGraphicsMode();
    const std::size_t moduleBytes = resources::ReadLogoPicture(
        stream, {palette, std::span<std::uint8_t, 64000>(background)},
        std::span(player).subspan(resources::kModuleOffset, resources::kModuleAreaSize));
    if (moduleBytes > resources::kModuleAreaSize) std::abort();
    formats::CheckStmModule(data->PlayerBlock + resources::kModuleOffset, moduleBytes);
    resources::RestoreBitmapSet(stashA, data->WorkingSet);
    resources::RestoreBitmapSet(stashB, data->WorkingSet);
  } catch (const platform::ProcessExit& exit) {
    if (exit.status != 1) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadProgramFile(data, size);
  return 0;
}
