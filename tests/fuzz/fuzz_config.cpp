// Fuzz target: the output device choice, on a folder in memory. The first
// byte picks what stands under the name intro.cfg (a file holding the rest of
// the bytes, nothing at all, a folder, a link to such a file, a dangling link,
// a FIFO) and the speed class; when there is nothing, the rest are the keys
// typed at the prompt. The choice must end with a port from the table or no
// music, and must never change or follow what was there.
// fuzz_config_disk holds the same choice to the same rules on a host folder.
#include <cstdint>
#include <memory>

#include "config_choice.h"
#include "platform/memory_folder.h"

namespace {

using namespace tar;

// Made once; the folder is emptied and the machine power-cycled for each input.
struct Bench {
  std::shared_ptr<platform::MemoryFolder> folder = std::make_shared<platform::MemoryFolder>();
  platform::Machine machine;
};

void ChooseDevice(Bench& bench, const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return;
  const fuzz::ConfigInput input = fuzz::ReadConfigInput(bytes, size);
  platform::MemoryFolder* folder = bench.folder.get();
  folder->clear();
  switch (input.kind) {
    case fuzz::ConfigKind::File:
      folder->put("intro.cfg", input.rest);
      break;
    case fuzz::ConfigKind::Nothing:
      break;
    case fuzz::ConfigKind::Folder:
      folder->makeFolder("intro.cfg");
      break;
    case fuzz::ConfigKind::LinkToFile:
      folder->put("elsewhere", input.rest);
      folder->makeLink("intro.cfg", "elsewhere");
      break;
    case fuzz::ConfigKind::DanglingLink:
      folder->makeLink("intro.cfg", "nowhere");
      break;
    case fuzz::ConfigKind::Fifo:
      folder->makeFifo("intro.cfg");
      break;
  }
  const auto before = folder->snapshot();

  platform::MachineSettings settings;
  settings.files = bench.folder;
  settings.mirrorConsole = false;
  bench.machine.powerCycle(settings);
  if (!fuzz::ChooseAndCheck(bench.machine, input)) return;
  const auto after = folder->snapshot();
  if (input.kind == fuzz::ConfigKind::Nothing) {
    // Created new, holding the one digit typed.
    const auto created = folder->contents("intro.cfg");
    fuzz::Check(after.size() == 1 && created && created->size() == 1 &&
                (*created)[0] <= sound::kHighestDevice);
  } else {
    fuzz::Check(after == before);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bench bench;
  ChooseDevice(bench, data, size);
  return 0;
}
