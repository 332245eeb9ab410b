// The opening and two passes of the shipped program, headless, no dump: the
// whole emulated PC (status-register waits, the timer and the text scroller's
// ticks), after the real start-up, with music on each device or none, and
// with a sink that takes the sound (as --wav does) or none. Reports flips a
// second of the show (in the processor time of its thread) and the peak
// memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/audio_sink.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "show/program.h"
#include "show/show.h"

namespace {

namespace fs = std::filesystem;
using namespace tar;

constexpr std::uint64_t kFlips = show::kOpeningFlips + 2 * show::kPassFlips;

// The processor time of the thread, which other loads of a shared machine
// disturb less than the time on the clock.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times the show from its first flip (start-up, with its speed measurement,
// stays outside) to the last flip of the second pass.
struct StopAt final : platform::HostHooks {
  struct Stopped {};
  void onFlip(platform::Machine&, std::uint32_t) override {
    if (++flips == 1) first = threadSeconds();
    if (flips == kFlips) {
      last = threadSeconds();
      throw Stopped{};
    }
  }
  void onConsoleOutput(std::string_view) override {}
  std::uint64_t flips = 0;
  double first = 0, last = 0;
};

// Takes the sound and keeps nothing of it.
struct CountingSink final : platform::AudioSink {
  void onAudio(std::span<const std::int16_t> samples) override {
    count += samples.size();
    benchmark::DoNotOptimize(samples.data());
  }
  std::uint64_t count = 0;
};

// Device as intro.cfg holds it: 0 no music, 1 DAC on LPT1, 3 Sound Blaster,
// 4 PC speaker; `listening` sets a sink.
void RunShowHeadless(benchmark::State& state, char device, bool listening) {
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
    CountingSink sink;
    machine.setHostHooks(&hooks);
    if (listening) machine.setAudioSink(&sink);
    try {
      show::RunProgram(machine);
    } catch (const StopAt::Stopped&) {
    } catch (const platform::ProcessExit&) {
    }
    machine.setHostHooks(nullptr);
    machine.setAudioSink(nullptr);
    if (hooks.flips != kFlips) {
      state.SkipWithError("the show ended early");
      break;
    }
    state.SetIterationTime(hooks.last - hooks.first);
    flips += kFlips - 1;
  }
  fs::remove_all(dir);
  state.counters["flips_per_s"] =
      benchmark::Counter(static_cast<double>(flips), benchmark::Counter::kIsRate);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_OpeningAndTwoPasses(benchmark::State& state) {
  static constexpr const char* kDevices[] = {"no music", "DAC on LPT1", "", "Sound Blaster",
                                             "PC speaker"};
  const auto device = static_cast<char>(state.range(0));
  const bool listening = state.range(1) != 0;
  RunShowHeadless(state, device, listening);
  state.SetLabel(std::string(kDevices[static_cast<std::size_t>(device)]) +
                 (listening ? ", sound taken" : ", nobody listens"));
}

BENCHMARK(BM_OpeningAndTwoPasses)
    ->ArgNames({"device", "sink"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
