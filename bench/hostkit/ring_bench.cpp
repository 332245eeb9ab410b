// The ring of recent pictures that makes a step back instant: what keeping
// each refresh's picture costs the window at 1x (packing it into its own
// palette and a byte a pixel), what a step back within the ring costs
// (unpacking one), and how many bytes three seconds of the show take.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "hostkit/picture_ring.h"
#include "hostkit/steering.h"
#include "platform/machine.h"
#include "platform/memory_folder.h"
#include "platform/vga.h"
#include "show/program.h"

namespace {

namespace fs = std::filesystem;
using namespace tar;

struct Stop {};

// The pictures of three seconds of a box scene, as a window renders them.
struct Pictures final : platform::HostHooks {
  void onRefresh(platform::Machine& m) override {
    const std::uint64_t refresh = m.vga().refreshCount();
    if (refresh < kFrom) return;
    shown.push_back(m.vga().renderNow());
    if (shown.size() == hostkit::Steering::kRingRefreshes) throw Stop{};
  }
  void onConsoleOutput(std::string_view) override {}
  static constexpr std::uint64_t kFrom = 2000;
  std::vector<platform::Picture> shown;
};

const std::vector<platform::Picture>& scenePictures() {
  static const std::vector<platform::Picture> pictures = [] {
    platform::MachineSettings s;
    auto files = std::make_shared<platform::MemoryFolder>();
    files->put("intro.cfg", platform::MemoryFolder::Bytes{0});
    s.files = files;
    s.programDirectory = TAR_BUILD_DIR;
    s.mirrorConsole = false;
    platform::Machine machine(s);
    Pictures hooks;
    machine.setHostHooks(&hooks);
    try {
      show::RunProgram(machine);
    } catch (const Stop&) {
    }
    machine.setHostHooks(nullptr);
    return std::move(hooks.shown);
  }();
  return pictures;
}

bool havePictures(benchmark::State& state) {
  if (fs::exists(fs::path(TAR_BUILD_DIR) / "tarmelin.exe") && !scenePictures().empty()) return true;
  state.SkipWithError("no tarmelin.exe in the build directory");
  return false;
}

void BM_RingPut(benchmark::State& state) {
  if (!havePictures(state)) return;
  const auto& pictures = scenePictures();
  hostkit::PictureRing ring(hostkit::Steering::kRingRefreshes);
  std::uint64_t refresh = 0;
  for (auto _ : state) {
    ring.put(refresh, 0, pictures[refresh % pictures.size()]);
    ++refresh;
  }
  state.counters["ring_MB"] = static_cast<double>(ring.bytes()) / 1e6;
  state.counters["rgb_MB"] = static_cast<double>(pictures.size() * pictures[0].rgb.size()) / 1e6;
}

void BM_RingStepBack(benchmark::State& state) {
  if (!havePictures(state)) return;
  const auto& pictures = scenePictures();
  hostkit::PictureRing ring(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) ring.put(i, 0, pictures[i]);
  std::uint64_t refresh = pictures.size() - 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ring.picture(refresh));
    refresh = refresh == 0 ? pictures.size() - 1 : refresh - 1;
  }
}

BENCHMARK(BM_RingPut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingStepBack)->Unit(benchmark::kMicrosecond);

}  // namespace
