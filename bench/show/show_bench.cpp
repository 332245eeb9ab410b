// The opening and two passes of the shipped program, headless, no dump: the
// whole emulated PC (status-register waits, the timer and the text scroller's
// ticks), after the real start-up. Reports flips a second of the show and the
// peak memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "show/program.h"
#include "show/show.h"

namespace {

namespace fs = std::filesystem;
using namespace tar;

constexpr std::uint64_t kFlips = show::kOpeningFlips + 2 * show::kPassFlips;

// Times the show from its first flip (start-up, with its speed measurement,
// stays outside) to the last flip of the second pass.
struct StopAt final : platform::HostHooks {
  struct Stopped {};
  void onFlip(platform::Machine&, std::uint32_t) override {
    if (++flips == 1) first = Clock::now();
    if (flips == kFlips) {
      last = Clock::now();
      throw Stopped{};
    }
  }
  void onConsoleOutput(std::string_view) override {}
  using Clock = std::chrono::steady_clock;
  std::uint64_t flips = 0;
  Clock::time_point first, last;
};

void RunShowHeadless(benchmark::State& state, char device) {
  const fs::path program = fs::path(TAR_BUILD_DIR) / "tarmelin.exe";
  if (!fs::exists(program)) {
    state.SkipWithError("no tarmelin.exe in the build directory");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("show-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(program, dir / "tarmelin.exe");
  std::ofstream(dir / "intro.cfg", std::ios::binary) << device;

  std::uint64_t flips = 0;
  for (auto _ : state) {
    platform::MachineSettings settings;
    settings.currentDirectory = dir;
    platform::Machine machine(settings);
    StopAt hooks;
    machine.setHostHooks(&hooks);
    try {
      show::RunProgram(machine);
    } catch (const StopAt::Stopped&) {
    } catch (const platform::ProcessExit&) {
    }
    machine.setHostHooks(nullptr);
    if (hooks.flips != kFlips) {
      state.SkipWithError("the show ended early");
      break;
    }
    const std::chrono::duration<double> seconds = hooks.last - hooks.first;
    state.SetIterationTime(seconds.count());
    flips += kFlips - 1;
  }
  fs::remove_all(dir);
  state.counters["flips_per_s"] =
      benchmark::Counter(static_cast<double>(flips), benchmark::Counter::kIsRate);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_OpeningAndTwoPassesNoMusic(benchmark::State& state) { RunShowHeadless(state, 0); }
void BM_OpeningAndTwoPassesDacMusic(benchmark::State& state) { RunShowHeadless(state, 1); }

BENCHMARK(BM_OpeningAndTwoPassesNoMusic)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OpeningAndTwoPassesDacMusic)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
