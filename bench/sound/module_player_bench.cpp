// Host cost of one emulated second of music: the module player on the
// emulated PC, one sample per timer interrupt through each output device,
// rendered to 48 kHz.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/audio_sink.h"
#include "platform/machine.h"
#include "sound/module_player.h"
#include "tests/sound/stm_fixture.h"

namespace {

struct NullSink final : tar::platform::AudioSink {
  std::int64_t sum = 0;
  void onAudio(std::span<const std::int16_t> s) override { sum += s.empty() ? 0 : s[0]; }
};

void BM_MusicSecond(benchmark::State& state) {
  const auto port = static_cast<std::uint16_t>(state.range(0));
  const auto rate = static_cast<std::uint16_t>(state.range(1));
  tar::platform::MachineSettings settings;
  settings.mirrorConsole = false;
  tar::platform::Machine machine(settings);
  NullSink sink;
  machine.setAudioSink(&sink);
  tar::sound::ModulePlayer player(machine, [](std::string_view) {});
  const auto module = tar::sound::testing::MakeStm({.silentRow = 0});
  std::memcpy(machine.at(0x3000), module.data(), module.size());
  player.SetOutput(port);
  player.LoadModule(machine.at(0x3000), module.size(), 0);
  player.SetRate(rate);
  player.Start();
  for (auto _ : state) machine.idle(1'000'000'000);
  benchmark::DoNotOptimize(sink.sum);
  player.Stop();
}

BENCHMARK(BM_MusicSecond)
    ->ArgNames({"port", "rate"})
    ->Args({0x378, 15000})
    ->Args({0x0000, 15000})
    ->Args({0x0042, 15000})
    ->Args({0x378, 7000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
