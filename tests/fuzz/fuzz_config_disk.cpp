// Fuzz target: the output device choice on a host folder, for what only a
// disk has: the same inputs as fuzz_config (what stands under intro.cfg, the
// speed class, the file's bytes or the keys), and afterwards nothing on disk
// changed, no link followed, no FIFO waited on.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "config_choice.h"
#include "tests/robust/program_run.h"

namespace {

using namespace tar;
namespace fs = std::filesystem;

void Empty(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

// Made once; the folder is emptied and the machine power-cycled for each input.
struct Bench {
  robust::TempDir dir;
  platform::Machine machine;
};

void ChooseDevice(Bench& bench, const std::uint8_t* bytes, std::size_t size) {
  const robust::TempDir& dir = bench.dir;
  if (size == 0) return;
  const fuzz::ConfigInput input = fuzz::ReadConfigInput(bytes, size);
  Empty(dir.path());
  const fs::path cfg = dir / "intro.cfg";
  switch (input.kind) {
    case fuzz::ConfigKind::File:
      robust::WriteBytes(cfg, input.rest);
      break;
    case fuzz::ConfigKind::Nothing:
      break;
    case fuzz::ConfigKind::Folder:
      fs::create_directory(cfg);
      break;
    case fuzz::ConfigKind::LinkToFile:
      robust::WriteBytes(dir / "elsewhere", input.rest);
      fs::create_symlink("elsewhere", cfg);
      break;
    case fuzz::ConfigKind::DanglingLink:
      fs::create_symlink("nowhere", cfg);
      break;
    case fuzz::ConfigKind::Fifo:
      fuzz::Check(::mkfifo(cfg.c_str(), 0600) == 0);
      break;
  }
  const auto before = robust::Snapshot(dir.path());

  platform::MachineSettings settings;
  settings.currentDirectory = dir.path();
  settings.mirrorConsole = false;
  bench.machine.powerCycle(settings);
  if (!fuzz::ChooseAndCheck(bench.machine, input)) return;
  const auto after = robust::Snapshot(dir.path());
  if (input.kind == fuzz::ConfigKind::Nothing) {
    // Created new, holding the one digit typed.
    fuzz::Check(after.size() == 1 && after.at("intro.cfg").size() == 6 &&
                static_cast<std::uint8_t>(after.at("intro.cfg")[5]) <= sound::kHighestDevice);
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
