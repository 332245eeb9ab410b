// Fuzz target: the bytes are the program file of a fresh emulated PC, read
// by start-up's readers (load image, driver image, faces, sine table, both
// bitmap sets with their stashes, font, logo picture, module). A bad file
// must end in the reader's one message and exit, never anywhere else.
//
// The file lives in a folder in memory; the machine and the blocks the
// readers fill are made once (the blocks of exactly their sizes, so that any
// overrun is seen); the blocks are cleared before each input and the machine
// power-cycled after it (what a run makes in the machine, it frees: libFuzzer
// counts that as no leak, and runs the input only once).
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "display/display.h"
#include "formats/stm_module.h"
#include "platform/machine.h"
#include "platform/memory_folder.h"
#include "resources/bitmap_set.h"
#include "resources/logo_picture.h"
#include "resources/read_resources.h"

namespace {

using namespace tar;

struct Blocks {
  std::vector<std::uint8_t> stashA = std::vector<std::uint8_t>(resources::kBitmapStashASize);
  std::vector<std::uint8_t> stashB = std::vector<std::uint8_t>(resources::kBitmapStashBSize);
  std::vector<std::uint8_t> player = std::vector<std::uint8_t>(resources::kPlayerBlockSize);
  std::vector<std::uint8_t> background = std::vector<std::uint8_t>(64000);
  std::array<std::uint8_t, 768> palette{};
  std::unique_ptr<resources::ResourceData> data = std::make_unique<resources::ResourceData>();
  std::shared_ptr<platform::MemoryFolder> folder = std::make_shared<platform::MemoryFolder>();
  platform::Machine machine{settings()};

  platform::MachineSettings settings() const {
    platform::MachineSettings s;
    s.files = folder;
    s.mirrorConsole = false;
    return s;
  }

  void clear() {
    for (auto* block : {&stashA, &stashB, &player, &background})
      std::memset(block->data(), 0, block->size());
    palette.fill(0);
    *data = resources::ResourceData{};
    data->BitmapStashA = stashA.data();
    data->BitmapStashB = stashB.data();
    data->PlayerBlock = player.data();
  }
};

void ReadProgramFile(Blocks& blocks, const std::uint8_t* bytes, std::size_t size) {
  blocks.clear();
  blocks.folder->put("tarmelin.exe", std::span<const std::uint8_t>(bytes, size));
  platform::Machine& machine = blocks.machine;
  resources::ResourceData& data = *blocks.data;

  try {
    resources::ResourceStream stream = resources::ReadResources(machine, data);
    display::DisplayState displayState;
    display::Display(machine, displayState).EnterGraphicsMode();
    const std::size_t moduleBytes = resources::ReadLogoPicture(
        stream, {blocks.palette, std::span<std::uint8_t, 64000>(blocks.background)},
        std::span(blocks.player).subspan(resources::kModuleOffset, resources::kModuleAreaSize));
    if (moduleBytes > resources::kModuleAreaSize) std::abort();
    formats::CheckStmModule(data.PlayerBlock + resources::kModuleOffset, moduleBytes);
    resources::RestoreBitmapSet(blocks.stashA, data.WorkingSet);
    resources::RestoreBitmapSet(blocks.stashB, data.WorkingSet);
  } catch (const platform::ProcessExit& exit) {
    if (exit.status != 1) std::abort();
  }
  machine.powerCycle(blocks.settings());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Blocks blocks;
  ReadProgramFile(blocks, data, size);
  return 0;
}
