#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "audio_capture.h"
#include "platform/internal/sound_hardware.h"
#include "platform/machine.h"
#include "platform/timer.h"

namespace tar::platform {
namespace {

using sound::testing::AudioCapture;

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kSampleNs = kSecond / 15000;  // a player at 15 kHz
// Full scale of a device level of 1 without the output stage, by device.
constexpr double kDacScale = 0.70 * 32767;
constexpr double kSpeakerScale = 0.60 * 32767;

void resetBlaster(SoundHardware& hw, std::int64_t t) {
  hw.write(t, 0x226, 1);
  hw.write(t + 3000, 0x226, 0);
}

// Feeds one second of a 500 Hz square wave, one sample every kSampleNs, the
// way a player drives each device.
struct DeviceCase {
  const char* name;
  SoundDevice device;
  std::function<void(SoundHardware&)> setUp;
  std::function<void(SoundHardware&, std::int64_t, std::uint8_t)> send;
};

const DeviceCase kDevices[] = {
    {"DAC on LPT1", SoundDevice::ParallelDac, [](SoundHardware&) {},
     [](SoundHardware& hw, std::int64_t t, std::uint8_t v) { hw.write(t, 0x378, v); }},
    {"Sound Blaster direct output", SoundDevice::SoundBlaster,
     [](SoundHardware& hw) { resetBlaster(hw, 0); },
     [](SoundHardware& hw, std::int64_t t, std::uint8_t v) {
       hw.write(t, 0x22C, 0x10);
       hw.write(t + 1000, 0x22C, v);
     }},
    {"PC speaker one-shots", SoundDevice::Speaker,
     [](SoundHardware& hw) { hw.write(0, 0x61, 0x03); },
     [](SoundHardware& hw, std::int64_t t, std::uint8_t v) {
       hw.channel2Loaded(t, static_cast<std::uint16_t>(120 - v * 118 / 255), 0);
     }},
};

TEST(SoundDevices, EachDeviceSoundsFromItsOwnWrites) {
  for (const DeviceCase& c : kDevices) {
    for (bool filtered : {true, false}) {
      auto hw = makeSoundHardware({});
      hw->setOutputFilter(filtered);
      AudioCapture sink;
      c.setUp(*hw);
      for (int i = 0; i < 15000; ++i) {
        const std::uint8_t v = (i / 15) % 2 ? 0x40 : 0xC0;
        c.send(*hw, 10'000 + i * kSampleNs, v);
      }
      hw->renderUntil(kSecond, &sink);
      ASSERT_EQ(sink.samples.size(), 48000u) << c.name;
      EXPECT_GT(sink.rms(4800, 48000), 2000.0) << c.name << (filtered ? " filtered" : " bare");
      for (SoundDevice d :
           {SoundDevice::ParallelDac, SoundDevice::SoundBlaster, SoundDevice::Speaker}) {
        EXPECT_EQ(hw->samplesReceived(d), d == c.device ? 15000u : 0u) << c.name;
      }
    }
  }
}

TEST(SoundDevices, SilentWithoutWritesAndWithIdleDevices) {
  auto hw = makeSoundHardware({});
  AudioCapture sink;
  hw->renderUntil(kSecond / 2, &sink);
  // DAC centred and DSP reset: nothing to hear.
  hw->write(kSecond / 2, 0x378, 0x80);
  resetBlaster(*hw, kSecond / 2);
  hw->renderUntil(kSecond, &sink);
  for (std::int16_t s : sink.samples) ASSERT_EQ(s, 0);
  // The speaker switched on without loads only clicks: the cone passes no
  // steady level.
  hw->write(kSecond, 0x61, 0x03);
  hw->renderUntil(2 * kSecond, &sink);
  EXPECT_GT(sink.rms(48000, 49000), 1000.0);
  EXPECT_LT(sink.rms(90000, 96000), 10.0);
  EXPECT_LT(std::abs(sink.mean(90000, 96000)), 10.0);
}

TEST(SoundDevices, RendersSampleExactWithEmulatedTime) {
  auto hw = makeSoundHardware({});
  hw->setOutputFilter(false);
  AudioCapture sink;
  hw->renderUntil(1'000'000, &sink);
  EXPECT_EQ(sink.samples.size(), 48u);
  hw->renderUntil(1'000'000, &sink);
  EXPECT_EQ(sink.samples.size(), 48u);
  hw->renderUntil(kSecond / 100, &sink);
  EXPECT_EQ(sink.samples.size(), 480u);
}

// A step of the level, at each position within a sample, shows as one
// band-limited rise centred on its instant, kAudioDelaySamples late, with the
// level before and after it exact.
TEST(SoundDevices, RendersEachStepAsABandLimitedRiseAtItsInstant) {
  constexpr double kOutputSampleNs = 1e9 / kAudioRateHz;
  for (double fraction : {0.0, 0.25, 0.6, 0.999}) {
    auto hw = makeSoundHardware({});
    hw->setOutputFilter(false);
    AudioCapture sink;
    hw->write(0, 0x378, 0x00);
    const double at = 1000 + fraction;  // in samples
    hw->write(std::llround(at * kOutputSampleNs), 0x378, 0xFF);
    hw->renderUntil(kSecond / 10, &sink);
    const auto& s = sink.samples;
    const double low = -kDacScale, high = 127.0 / 128.0 * kDacScale;
    const auto shown = static_cast<std::size_t>(at) + kAudioDelaySamples;
    for (std::size_t k = 200; k < shown - 40; ++k) ASSERT_NEAR(s[k], low, 0.5) << fraction;
    for (std::size_t k = shown + 41; k < 4000; ++k) ASSERT_NEAR(s[k], high, 0.5) << fraction;
    // The rise's centre: the first moment of its sample-to-sample steps,
    // half a sample after the step's instant.
    double moment = 0, sum = 0;
    for (std::size_t k = shown - 60; k < shown + 60; ++k) {
      moment += static_cast<double>(k) * (s[k] - s[k - 1]);
      sum += s[k] - s[k - 1];
    }
    EXPECT_NEAR(moment / sum, at + kAudioDelaySamples + 0.5, 0.01) << fraction;
    // Not a box: the rise rings a little on either side of its centre.
    EXPECT_LT(*std::min_element(s.begin() + 900, s.begin() + 1100), low - 50) << fraction;
  }
}

TEST(SoundDevices, OutputStageBlocksTheSteadyLevelAndSwitchesOff) {
  auto hw = makeSoundHardware({});
  EXPECT_TRUE(hw->outputFilter());
  AudioCapture sink;
  hw->write(0, 0x378, 0xC0);
  hw->renderUntil(kSecond, &sink);
  EXPECT_LT(std::abs(sink.samples.back()), 20);  // the coupling capacitor
  hw->setOutputFilter(false);
  EXPECT_FALSE(hw->outputFilter());
  hw->renderUntil(kSecond + kSecond / 10, &sink);
  EXPECT_NEAR(sink.samples.back(), 0.5 * kDacScale, 1.0);
}

TEST(SoundDevices, SpeakerLevelIsTheShareOfEachPeriodAfterTheCountRunsOut) {
  const double periodCounts = static_cast<double>(kPitHz) / 15000;
  struct Case {
    std::uint16_t count;
    std::uint8_t port61;
    double share;  // of full level
  } cases[] = {
      {2, 0x03, (periodCounts - 2) / periodCounts},
      {20, 0x03, (periodCounts - 20) / periodCounts},
      {60, 0x03, (periodCounts - 60) / periodCounts},
      {120, 0x03, 0.0},  // longer than the period: always low
      {20, 0x01, 0.0},   // speaker data off
      {20, 0x00, 0.0},   // gate low: the count never runs out
  };
  for (const Case& c : cases) {
    auto hw = makeSoundHardware({});
    hw->setOutputFilter(false);
    AudioCapture sink;
    hw->write(0, 0x61, c.port61);
    for (int i = 0; i < 15000; ++i) hw->channel2Loaded(i * kSecond / 15000, c.count, 0);
    hw->renderUntil(kSecond, &sink);
    EXPECT_NEAR(sink.mean(0, 47000), c.share * kSpeakerScale, 0.01 * kSpeakerScale)
        << "count " << c.count << " port 61h " << int(c.port61);
    auto read61 = hw->read(kSecond, 0x61);
    ASSERT_TRUE(read61.has_value());
    EXPECT_EQ(*read61 & 0x0F, c.port61);
  }
}

TEST(SoundDevices, SoundBlasterAnswersResetOnlyWhenPresent) {
  for (bool present : {true, false}) {
    MachineSettings settings;
    settings.soundBlaster = present;
    auto hw = makeSoundHardware(settings);
    EXPECT_EQ(hw->write(0, 0x226, 1), present);
    hw->write(3000, 0x226, 0);
    const auto status = hw->read(5000, 0x22E);
    const auto data = hw->read(6000, 0x22A);
    if (present) {
      ASSERT_TRUE(status && data);
      EXPECT_NE(*status & 0x80, 0);
      EXPECT_EQ(*data, 0xAA);
      EXPECT_EQ(*hw->read(7000, 0x22E) & 0x80, 0);  // answer taken
      EXPECT_EQ(*hw->read(7000, 0x22C) & 0x80, 0);  // ready for commands
    } else {
      EXPECT_FALSE(status || data);  // the bus floats
      EXPECT_FALSE(hw->write(7000, 0x22C, 0x10));
    }
  }
}

TEST(SoundDevices, DacsSitOnTheStandardAndTheConfiguredPortBases) {
  MachineSettings settings;
  settings.lpt1 = 0x3BC;
  settings.lpt2 = 0x2BC;
  auto hw = makeSoundHardware(settings);
  for (std::uint16_t port : {0x378, 0x278, 0x3BC, 0x2BC}) {
    EXPECT_TRUE(hw->write(0, port, 0x5A)) << std::hex << port;
    EXPECT_EQ(hw->read(0, port).value_or(0), 0x5A) << std::hex << port;
  }
  for (std::uint16_t port : {0x379, 0x37A, 0x3BD, 0x2F8, 0x000}) {
    EXPECT_FALSE(hw->write(0, port, 0x5A)) << std::hex << port;
    EXPECT_FALSE(hw->read(0, port).has_value()) << std::hex << port;
  }
  EXPECT_EQ(hw->samplesReceived(SoundDevice::ParallelDac), 4u);
}

TEST(SoundDevices, TheBusForwardsTheConfiguredParallelBases) {
  MachineSettings settings;
  settings.mirrorConsole = false;
  settings.lpt1 = 0x2BC;
  Machine machine(settings);
  machine.out(0x2BC, 0x90);
  machine.out(0x2F8, 0x90);  // a serial port: no DAC there
  EXPECT_EQ(machine.sound().samplesReceived(SoundDevice::ParallelDac), 1u);
}

}  // namespace
}  // namespace tar::platform
