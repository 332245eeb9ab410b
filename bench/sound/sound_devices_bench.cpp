// Host cost of the emulated sound devices alone: one emulated second of the
// show's music, as the player sends it at 15 kHz, written to each device and
// rendered to 48 kHz.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/internal/sound_hardware.h"
#include "platform/machine.h"
#include "sound/module_player.h"
#include "tools/music/module.h"

namespace {

using tar::platform::SoundHardware;

// Measures the sound hardware without the player's own cost. The music is first played on a whole
// emulated machine with port writes recorded, and one second of them becomes a list of timed
// sample bytes. For each iteration, run() then feeds that list to newly made sound hardware and
// renders it into a sink. The three benchmarks differ only in how they prepare the hardware and
// how they hand it a sample.
constexpr std::int64_t kSecond = 1'000'000'000;

struct NullSink final : tar::platform::AudioSink {
  std::int64_t sum = 0;
  // Reads one value a block so the result depends on the sound; an empty block has no s[0] to
  // read.
  void onAudio(std::span<const std::int16_t> s) override { sum += s.empty() ? 0 : s[0]; }
};

struct Sample {
  std::int64_t timeNs;  // from the start of the second
  std::uint8_t value;
};

// The samples the player sends to a DAC in the show's music's second second.
std::vector<Sample> musicSecond() {
  tar::platform::MachineSettings settings;
  settings.mirrorConsole = false;
  tar::platform::Machine machine(settings);
  tar::sound::ModulePlayer player(machine, [](std::string_view) {});
  const auto module = tar::music::BuildModule();
  std::memcpy(machine.at(0x3000), module.data(), module.size());
  player.SetOutput(0x378);
  player.LoadModule(machine.at(0x3000), module.size(), 0);
  player.SetRate(15000);
  machine.recordPortWrites(true);
  // Taken before Start(), one second ahead: two seconds are played and the first is dropped. A
  // write 1.25 s after this point in time gets timeNs 250,000,000.
  const std::int64_t start = machine.now() + kSecond;
  player.Start();
  machine.idle(2 * kSecond);
  player.Stop();
  std::vector<Sample> out;
  for (const auto& w : machine.portWrites()) {
    if (w.port == 0x378 && !w.word && w.time >= start && w.time < start + kSecond) {
      out.push_back({w.time - start, static_cast<std::uint8_t>(w.value)});
    }
  }
  return out;
}

void run(benchmark::State& state,
         const std::function<void(SoundHardware&, std::int64_t, std::uint8_t)>& send,
         const std::function<void(SoundHardware&)>& setUp) {
  // Made once, outside the timed loop; making the hardware and its set-up are inside it.
  const std::vector<Sample> music = musicSecond();
  for (auto _ : state) {
    auto hw = tar::platform::makeSoundHardware({});
    setUp(*hw);
    NullSink sink;
    for (std::size_t i = 0; i < music.size(); ++i) {
      send(*hw, music[i].timeNs, music[i].value);
      // Rendering goes in steps of 512 samples, about 34 ms at 15 kHz, after the sample of that
      // moment is sent; the call after the loop renders the rest of the second.
      if (i % 512 == 0) hw->renderUntil(music[i].timeNs, &sink);
    }
    hw->renderUntil(kSecond, &sink);
    benchmark::DoNotOptimize(sink.sum);
  }
  state.counters["samples"] = static_cast<double>(music.size());
}

void BM_DeviceSecond_Dac(benchmark::State& state) {
  run(
      state, [](SoundHardware& hw, std::int64_t t, std::uint8_t v) { hw.write(t, 0x378, v); },
      [](SoundHardware&) {});
}
void BM_DeviceSecond_SoundBlaster(benchmark::State& state) {
  run(
      state,
      [](SoundHardware& hw, std::int64_t t, std::uint8_t v) {
        // Each sample takes two writes, the direct-output command and then its byte. The byte
        // follows 1000 ns later, well inside the roughly 66,667 ns between samples at 15 kHz.
        hw.write(t, 0x22C, 0x10);
        hw.write(t + 1000, 0x22C, v);
      },
      [](SoundHardware& hw) {
        // Writing 1 and then 0 to the reset port resets the card's DSP before the first command.
        hw.write(0, 0x226, 1);
        hw.write(0, 0x226, 0);
      });
}
void BM_DeviceSecond_Speaker(benchmark::State& state) {
  run(
      state,
      [](SoundHardware& hw, std::int64_t t, std::uint8_t v) {
        hw.channel2Loaded(t, tar::sound::ModulePlayer::SpeakerCount(v), 0);
      },
      [](SoundHardware& hw) { hw.write(0, 0x61, 3); });
}

BENCHMARK(BM_DeviceSecond_Dac)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceSecond_SoundBlaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceSecond_Speaker)->Unit(benchmark::kMillisecond);

}  // namespace
