// A seek by replay against a plain headless run to the same refresh: to the
// start of the show, the middle of its second pass and its credits (ESC at
// refresh 9000), with music on the Sound Blaster and with none. A seek
// powers the PC on again and replays to the refresh with no sink (a live
// sink, which drops the sound, is set there, as for a window that plays
// sound); the plain run has no sink, as a headless run without --wav.
// BM_SeekBack is the seek as the window's keys make it: asked from the live
// run standing at the credits, back to each refresh (the end's: the one
// before the credits' last, a step back beyond the ring), timed from the
// ask to the first live moment there.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "hostkit/key_names.h"
#include "hostkit/playback.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/memory_folder.h"
#include "platform/vga.h"
#include "show/program.h"
#include "show/show.h"

namespace {

namespace fs = std::filesystem;
using namespace tar;

constexpr char kSoundBlaster = 3;
constexpr const char* kHistory = "r9000:esc";

platform::MachineSettings settingsFor(char device) {
  platform::MachineSettings s;
  auto files = std::make_shared<platform::MemoryFolder>();
  files->put("intro.cfg", platform::MemoryFolder::Bytes{static_cast<std::uint8_t>(device)});
  s.files = files;
  s.programDirectory = TAR_BUILD_DIR;
  s.mirrorConsole = false;
  return s;
}

void runShow(platform::Machine& m) { show::RunProgram(m); }

struct Stop {};

// The plain run: the history's keys, nothing else, to `until`.
struct PlainRun final : platform::HostHooks {
  explicit PlainRun(std::uint64_t refresh) : until(refresh) {}
  void onRefresh(platform::Machine& m) override {
    const std::uint64_t refresh = m.vga().refreshCount();
    if (refresh == 9000) m.bios().pushKey(platform::key::kEsc);
    if (refresh == until) throw Stop{};
  }
  void onConsoleOutput(std::string_view) override {}
  std::uint64_t until;
};

// The live side of the seek: stops as soon as the run is live.
struct Arrived final : hostkit::LiveHooks, platform::AudioSink {
  void onLive(platform::Machine& m, const hostkit::LiveStart&) override {
    m.vga().renderNow();  // the picture shown there
    throw Stop{};
  }
  void onConsoleOutput(std::string_view) override {}
  void onAudio(std::span<const std::int16_t>) override {}
};

// The refreshes sought: the opening's first pictures, the middle of the
// second pass, the credits fully up.
std::uint64_t target(int where) {
  if (where == 0) return 100;
  if (where == 1) return 7000;
  // The last refresh before the program ends.
  static const std::uint64_t credits = [] {
    platform::Machine machine(settingsFor(0));
    PlainRun hooks(UINT64_MAX);
    machine.setHostHooks(&hooks);
    try {
      runShow(machine);
    } catch (const platform::ProcessExit&) {
    }
    machine.setHostHooks(nullptr);
    return machine.vga().refreshCount() - 1;
  }();
  return credits;
}

bool haveProgramFile(benchmark::State& state) {
  if (fs::exists(fs::path(TAR_BUILD_DIR) / "tarmelin.exe")) return true;
  state.SkipWithError("no tarmelin.exe in the build directory");
  return false;
}

void BM_Seek(benchmark::State& state) {
  if (!haveProgramFile(state)) return;
  const char device = static_cast<char>(state.range(0));
  const std::uint64_t refresh = target(static_cast<int>(state.range(1)));
  platform::Machine machine(settingsFor(device));
  hostkit::Playback playback(machine, runShow, hostkit::parseKeySchedule(kHistory).keys);
  Arrived live;
  playback.setLive(&live, &live);
  for (auto _ : state) {
    // The machine is switched off and on again for each but the first.
    playback.startAt(hostkit::Moment::refresh(refresh));
    try {
      playback.run();
    } catch (const Stop&) {
    }
  }
  state.counters["refresh"] = static_cast<double>(refresh);
}

void BM_PlainRun(benchmark::State& state) {
  if (!haveProgramFile(state)) return;
  const char device = static_cast<char>(state.range(0));
  const std::uint64_t refresh = target(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    platform::Machine machine(settingsFor(device));
    PlainRun hooks(refresh);
    machine.setHostHooks(&hooks);
    try {
      runShow(machine);
    } catch (const Stop&) {
    }
    machine.setHostHooks(nullptr);
  }
  state.counters["refresh"] = static_cast<double>(refresh);
}

// Live at the credits, asks for the seek back; stops once there.
struct SeekBack final : hostkit::LiveHooks, platform::AudioSink {
  void onLive(platform::Machine& m, const hostkit::LiveStart& start) override {
    if (!start.afterSeek) {
      asked = std::chrono::steady_clock::now();
      playback->seekTo(hostkit::Moment::refresh(to));
      return;
    }
    m.vga().renderNow();
    arrived = std::chrono::steady_clock::now();
    throw Stop{};
  }
  void onConsoleOutput(std::string_view) override {}
  void onAudio(std::span<const std::int16_t>) override {}
  hostkit::Playback* playback = nullptr;
  std::uint64_t to = 0;
  std::chrono::steady_clock::time_point asked, arrived;
};

void BM_SeekBack(benchmark::State& state) {
  if (!haveProgramFile(state)) return;
  const char device = static_cast<char>(state.range(0));
  const std::uint64_t from = target(2);
  const std::uint64_t refresh =
      state.range(1) == 2 ? from - 1 : target(static_cast<int>(state.range(1)));
  platform::Machine machine(settingsFor(device));
  hostkit::Playback playback(machine, runShow, hostkit::parseKeySchedule(kHistory).keys);
  SeekBack live;
  live.playback = &playback;
  live.to = refresh;
  playback.setLive(&live, &live);
  for (auto _ : state) {
    // To the credits first (replayed, not timed), then the seek asked there.
    playback.startAt(hostkit::Moment::refresh(from));
    try {
      playback.run();
    } catch (const Stop&) {
    }
    state.SetIterationTime(std::chrono::duration<double>(live.arrived - live.asked).count());
  }
  state.counters["refresh"] = static_cast<double>(refresh);
}

void Targets(benchmark::internal::Benchmark* b) {
  b->ArgNames({"device", "where"});
  for (const int device : {0, int{kSoundBlaster}}) {
    for (int where = 0; where < 3; ++where) b->Args({device, where});
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Seek)->Apply(Targets);
BENCHMARK(BM_PlainRun)->Apply(Targets);
BENCHMARK(BM_SeekBack)->Apply(Targets)->UseManualTime();

}  // namespace
