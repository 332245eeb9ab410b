// Host cost of the emulated sound devices alone: one emulated second of
// samples at 15 kHz written to each device and rendered to 48 kHz.
#include <benchmark/benchmark.h>

#include <functional>

#include "platform/audio_sink.h"
#include "platform/internal/sound_hardware.h"

namespace {

using tar::platform::SoundHardware;

struct NullSink final : tar::platform::AudioSink {
  std::int64_t sum = 0;
  void onAudio(std::span<const std::int16_t> s) override { sum += s.empty() ? 0 : s[0]; }
};

void run(benchmark::State& state,
         const std::function<void(SoundHardware&, std::int64_t, std::uint8_t)>& send,
         const std::function<void(SoundHardware&)>& setUp) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  for (auto _ : state) {
    auto hw = tar::platform::makeSoundHardware({});
    setUp(*hw);
    NullSink sink;
    for (int i = 0; i < 15000; ++i) {
      send(*hw, i * (kSecond / 15000), static_cast<std::uint8_t>(i * 37));
      if (i % 512 == 0) hw->renderUntil(i * (kSecond / 15000), &sink);
    }
    hw->renderUntil(kSecond, &sink);
    benchmark::DoNotOptimize(sink.sum);
  }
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
        hw.write(t, 0x22C, 0x10);
        hw.write(t + 1000, 0x22C, v);
      },
      [](SoundHardware& hw) {
        hw.write(0, 0x226, 1);
        hw.write(0, 0x226, 0);
      });
}
void BM_DeviceSecond_Speaker(benchmark::State& state) {
  run(
      state,
      [](SoundHardware& hw, std::int64_t t, std::uint8_t v) {
        hw.channel2Loaded(t, static_cast<std::uint16_t>(2 + v % 119), 0);
      },
      [](SoundHardware& hw) { hw.write(0, 0x61, 3); });
}

BENCHMARK(BM_DeviceSecond_Dac)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceSecond_SoundBlaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceSecond_Speaker)->Unit(benchmark::kMillisecond);

}  // namespace
