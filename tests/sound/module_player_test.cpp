/*
 * Plays a test module on an emulated PC and judges the player from outside: by interrupt vectors,
 * timer divisor, BIOS tick counts, port writes and rendered audio. Most cases build a PlayerRig,
 * whose setUp chooses the port, loads the module and sets the rate, then call Start and let
 * emulated time pass with idle. Tests that read samples back switch on port recording first, since
 * samplesTo works from that log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/bios.h"
#include "platform/sound_devices.h"
#include "platform/timer.h"
#include "player_fixture.h"

namespace tar::sound {
namespace {

using testing::kSecond;
using testing::MakeStm;
using testing::PlayerRig;

// Samples are unsigned bytes with silence at 128, so bytes alternating between 118 and 138 give
// 10. The end is clamped to the vector's size, and an empty or reversed range gives 0, which also
// keeps the unsigned to - from from wrapping.
double rmsAroundSilence(const std::vector<std::uint8_t>& s, std::size_t from, std::size_t to) {
  double sq = 0;
  to = std::min(to, s.size());
  for (std::size_t i = from; i < to; ++i) sq += (s[i] - 128.0) * (s[i] - 128.0);
  return from < to ? std::sqrt(sq / static_cast<double>(to - from)) : 0.0;
}

TEST(ModulePlayer, TimerRunsAtTheMixingRateAndTheTickStaysNear18PerSecond) {
  for (std::uint16_t rate : {7000, 9000, 12000, 15000}) {
    PlayerRig rig;
    const platform::FarPtr bios08 = rig.machine.interrupts().vector(0x08);
    rig.setUp(0x378, rate);
    rig.player.Start();
    // Integer division drops the remainder, so the timer runs a little faster than asked: at the
    // PC timer's 1,193,182 Hz, rate 7000 gives divisor 170 and about 7019 interrupts per second.
    // The interrupt rate below is therefore compared with kPitHz / divisor and not with rate.
    const std::uint32_t divisor = platform::kPitHz / rate;
    EXPECT_EQ(rig.machine.timer().channel0Divisor(), divisor);
    EXPECT_EQ(rig.machine.timer().channel0Mode(), 3);
    EXPECT_NE(rig.machine.interrupts().vector(0x08), bios08);

    const std::uint32_t ticks0 = rig.machine.bios().tickCount();
    const std::uint64_t irqs0 = rig.machine.timer().irq0Count();
    rig.machine.idle(20 * kSecond);
    const double tickRateHz = (rig.machine.bios().tickCount() - ticks0) / 20.0;
    // The BIOS handler gets one interrupt in rate / 18, rounded down. Rate 9000 gives 9039 / 500 =
    // 18.08 ticks per second and 15000 gives 15104 / 833 = 18.13, the lowest and highest of the
    // four. The extra 0.05 is one tick in 20 seconds.
    EXPECT_GE(tickRateHz, 18.08 - 0.05) << rate;
    EXPECT_LE(tickRateHz, 18.13 + 0.05) << rate;
    const double irqRateHz = (rig.machine.timer().irq0Count() - irqs0) / 20.0;
    EXPECT_NEAR(irqRateHz, static_cast<double>(platform::kPitHz) / divisor, 1.0) << rate;
    // One sample per interrupt.
    EXPECT_NEAR(rig.machine.sound().samplesReceived(platform::SoundDevice::ParallelDac) / 20.0,
                irqRateHz, 1.0)
        << rate;

    rig.player.Stop();
    // 65536 is the longest count a 16-bit timer channel has and yields the usual 18.2 ticks per
    // second. Over ten seconds a single tick is 0.1, which the 0.11 below allows for.
    EXPECT_EQ(rig.machine.timer().channel0Divisor(), 65536u);
    EXPECT_EQ(rig.machine.interrupts().vector(0x08), bios08);
    const std::uint32_t ticks1 = rig.machine.bios().tickCount();
    rig.machine.idle(10 * kSecond);
    EXPECT_NEAR((rig.machine.bios().tickCount() - ticks1) / 10.0, 18.2, 0.11) << rate;
  }
}

TEST(ModulePlayer, PassesEveryRateOver18thInterruptFromTheFirstOn) {
  for (std::uint16_t rate : {7000, 9000, 12000, 15000}) {
    PlayerRig rig;
    platform::Interrupts& interrupts = rig.machine.interrupts();
    std::vector<std::uint64_t> tickAt;  // IRQ0 count at each 1Ch tick
    const platform::FarPtr previous1C = interrupts.vector(0x1C);
    // The BIOS calls 1Ch from its timer handler, so this hook sees the interrupts the player
    // passed on. The old vector is read before the new one is set; otherwise the handler would
    // call itself.
    interrupts.setVector(0x1C, interrupts.install([&] {
      tickAt.push_back(rig.machine.timer().irq0Count());
      interrupts.call(previous1C);
    }));
    rig.setUp(0x378, rate);
    rig.machine.idle(kSecond / 3);
    // Ticks from before Start would take the place of tickAt[0] and spoil the check of the first
    // interrupt.
    tickAt.clear();
    const std::uint64_t irqsAtStart = rig.machine.timer().irq0Count();
    rig.player.Start();
    rig.machine.idle(3 * kSecond);
    ASSERT_GT(tickAt.size(), 50u);
    EXPECT_EQ(tickAt[0], irqsAtStart + 1) << rate;  // the first interrupt goes on
    for (std::size_t i = 1; i < tickAt.size(); ++i) {
      ASSERT_EQ(tickAt[i] - tickAt[i - 1], rate / 18u) << rate << " tick " << i;
    }
  }
}

TEST(ModulePlayer, StartAndStopIgnoreRepeats) {
  PlayerRig rig;
  const platform::FarPtr bios08 = rig.machine.interrupts().vector(0x08);
  rig.setUp(0x378, 15000);
  rig.player.Stop();  // not playing: nothing happens
  EXPECT_EQ(rig.machine.timer().channel0Divisor(), 65536u);
  rig.player.Start();
  // A second Start that hooked the vector again would save the player's own handler as the
  // previous one, and Stop could then not bring back bios08.
  const platform::FarPtr ours = rig.machine.interrupts().vector(0x08);
  rig.machine.idle(kSecond / 10);
  rig.player.Start();  // already playing
  EXPECT_EQ(rig.machine.interrupts().vector(0x08), ours);
  rig.player.Stop();
  EXPECT_EQ(rig.machine.interrupts().vector(0x08), bios08);
  rig.machine.recordPortWrites(true);
  rig.player.Stop();
  EXPECT_TRUE(rig.machine.portWrites().empty());
  // The BIOS tick still runs at its own rate after a double start.
  const std::uint32_t ticks = rig.machine.bios().tickCount();
  rig.machine.idle(10 * kSecond);
  EXPECT_NEAR((rig.machine.bios().tickCount() - ticks) / 10.0, 18.2, 0.11);
}

TEST(ModulePlayer, PausedIsSilentAndResumesWhereItStopped) {
  // The same music with and without a two-second pause after two seconds.
  PlayerRig straight;
  straight.machine.recordPortWrites(true);
  straight.setUp(0x378, 9000);
  straight.player.Start();
  straight.machine.idle(4 * kSecond);
  const auto reference = straight.samplesTo(0x378);

  PlayerRig paused;
  paused.machine.recordPortWrites(true);
  paused.setUp(0x378, 9000);
  paused.player.Start();
  paused.machine.idle(2 * kSecond);
  // Taken before Stop, so the silence byte that Stop writes falls at or after this time and
  // samplesTo includes it.
  const platform::Nanos stoppedAt = paused.machine.now();
  paused.player.Stop();
  const auto beforePause = paused.samplesTo(0x378);
  paused.machine.idle(2 * kSecond);
  EXPECT_EQ(paused.samplesTo(0x378, stoppedAt).size(), 1u);  // the DAC set to silence
  paused.player.Start();
  paused.machine.idle(2 * kSecond);
  // The start time lies in the middle of the pause, past the silence byte, so the first entry is
  // the first sample after the restart.
  const auto afterPause = paused.samplesTo(0x378, stoppedAt + kSecond);

  // Played: the samples before the stop, then on from the same place.
  const std::size_t played = beforePause.size() - 1;  // the last is the silence
  ASSERT_GT(afterPause.size(), 15000u);
  ASSERT_GT(reference.size(), played + 15000);
  EXPECT_GT(rmsAroundSilence(reference, 0, played), 5.0);
  for (std::size_t i = 0; i < 15000; ++i) {
    ASSERT_EQ(afterPause[i], reference[played + i]) << "sample " << i << " after the pause";
  }

  // What the speaker plays: the music, silence while paused, the music again.
  const auto& audio = paused.audio;
  const std::size_t second = platform::kAudioRateHz;
  EXPECT_GT(audio.rms(second, 2 * second), 500.0);
  EXPECT_LT(audio.rms(2 * second + second / 5, 4 * second), 5.0);
  EXPECT_GT(audio.rms(4 * second + second / 10, 6 * second), 500.0);
}

TEST(ModulePlayer, VolumeScalesTheMusicStepByStep) {
  PlayerRig rig;
  rig.machine.recordPortWrites(true);
  // A steady note: no silent half in the pattern.
  rig.setUp(0x378, 12000, MakeStm({.silentRow = 0}));
  rig.player.Start();
  double previous = 1e9, full = 0;
  // Volume 64 has to come first: it sets full, the base for the levels expected later. Falling
  // order lets each level be compared with the one before.
  for (int volume : {64, 48, 32, 16, 8, 4, 0}) {
    rig.player.SetVolume(static_cast<std::uint8_t>(volume));
    const platform::Nanos from = rig.machine.now() + kSecond / 10;
    rig.machine.idle(kSecond / 2);
    const auto s = rig.samplesTo(0x378, from);
    const double level = rmsAroundSilence(s, 0, s.size());
    if (volume == 64) {
      full = level;
      EXPECT_GT(full, 10.0);
    } else {
      EXPECT_LT(level, previous) << "volume " << volume;
      const double scaled = full * volume / 64;
      // The fixed 0.6 matters at low volumes, where whole-byte samples are coarse, and at 0, where
      // the relative part vanishes. With full at 40, volume 4 expects 2.5 and allows 0.975 either
      // way.
      EXPECT_NEAR(level, scaled, 0.15 * scaled + 0.6) << "volume " << volume;
    }
    previous = level;
  }
}

TEST(ModulePlayer, EachOutputDeviceSounds) {
  struct Case {
    const char* name;
    std::uint16_t port;
    bool blasterPresent;
    platform::SoundDevice device;
  } cases[] = {
      {"DAC on 0x378", 0x378, true, platform::SoundDevice::ParallelDac},
      {"DAC on 0x3BC", 0x3BC, true, platform::SoundDevice::ParallelDac},
      {"Sound Blaster", 0x0000, true, platform::SoundDevice::SoundBlaster},
      {"no Sound Blaster: DAC on 0x378", 0x0000, false, platform::SoundDevice::ParallelDac},
      {"PC speaker", 0x0042, true, platform::SoundDevice::Speaker},
  };
  for (const Case& c : cases) {
    auto settings = PlayerRig::quiet();
    settings.soundBlaster = c.blasterPresent;
    PlayerRig rig(settings);
    rig.setUp(c.port, 15000, MakeStm({.silentRow = 0}));
    rig.player.Start();
    rig.machine.idle(kSecond);
    rig.player.Stop();
    // One second at rate 15000 brings 1,193,182 / 79 = 15,104 interrupts with a sample each, not
    // 15,000.
    EXPECT_NEAR(static_cast<double>(rig.machine.sound().samplesReceived(c.device)), 15104, 20)
        << c.name;
    EXPECT_GT(rig.audio.rms(platform::kAudioRateHz / 10, platform::kAudioRateHz), 500.0) << c.name;
  }
}

TEST(ModulePlayer, SpeakerCountsSpanTwoTo120) {
  EXPECT_EQ(ModulePlayer::SpeakerCount(0), 120);
  EXPECT_EQ(ModulePlayer::SpeakerCount(255), 2);
  // A shorter count leaves the speaker high for more of each period, so a larger sample may not
  // get a longer count. Equal neighbours are allowed, as 256 sample values share the 119 counts
  // from 2 to 120.
  for (int s = 1; s < 256; ++s) {
    ASSERT_LE(ModulePlayer::SpeakerCount(static_cast<std::uint8_t>(s)),
              ModulePlayer::SpeakerCount(static_cast<std::uint8_t>(s - 1)));
  }
}

// Onsets of sound: the first sample that is not silence after a long silence.
std::vector<platform::Nanos> onsets(const platform::Machine& machine, std::uint16_t port) {
  std::vector<platform::Nanos> out;
  int silent = 0;
  for (const auto& w : machine.portWrites()) {
    if (w.port != port) continue;
    if (w.value == 0x80) {
      ++silent;
    } else {
      // A run of 1000 is about 0.14 seconds at rate 7000; shorter runs of 0x80 do not count as
      // silence. Sound from the very first sample is no onset, since no silence went before it.
      if (silent > 1000) out.push_back(w.time);
      silent = 0;
    }
  }
  return out;
}

TEST(ModulePlayer, OnePatternLastsAsLongAsTheTrackerPlaysIt) {
  // 64 rows of 6 ticks at 23863 / 477 Hz.
  const double expected = 64 * 6 * 477.0 / 23863.0;
  for (std::uint16_t rate : {7000, 15000}) {
    PlayerRig rig;
    rig.machine.recordPortWrites(true);
    rig.setUp(0x378, rate);
    rig.player.Start();
    rig.machine.idle(static_cast<platform::Nanos>(3.2 * expected * kSecond));
    const auto at = onsets(rig.machine, 0x378);
    ASSERT_GE(at.size(), 3u) << rate;
    for (std::size_t i = 1; i < at.size(); ++i) {
      // Half a millisecond is tight enough to tell requested from actual samples: counting 7000 a
      // second where 7019 are played would shift a pattern of 7.676 seconds by about 20 ms.
      EXPECT_NEAR((at[i] - at[i - 1]) / 1e9, expected, 0.0005) << rate;
    }
  }
}

TEST(ModulePlayer, BadModulesMeanNoMusicAndOneMessage) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> module;
    const char* says;
  };
  auto cut = MakeStm();
  cut.erase(cut.end() - 20, cut.end());
  std::vector<std::uint8_t> text(3000, 'x');
  const Case cases[] = {
      {"missing", std::vector<std::uint8_t>(3000, 0), "no music module"},
      {"cut short", cut, "cut short"},
      {"not a module", text, "not a"},
  };
  for (const Case& c : cases) {
    PlayerRig rig;
    const platform::FarPtr bios08 = rig.machine.interrupts().vector(0x08);
    rig.setUp(0x378, 15000, c.module);
    // setUp has already loaded this module once; loading it again must not bring a second warning.
    rig.load(c.module);
    ASSERT_EQ(rig.warnings.size(), 1u) << c.name;
    EXPECT_NE(rig.warnings[0].find("tarmelin.exe"), std::string::npos) << rig.warnings[0];
    EXPECT_NE(rig.warnings[0].find(c.says), std::string::npos) << rig.warnings[0];
    EXPECT_FALSE(rig.player.moduleLoaded());
    rig.player.Start();
    EXPECT_FALSE(rig.player.playing());
    EXPECT_EQ(rig.machine.interrupts().vector(0x08), bios08);
    EXPECT_EQ(rig.machine.timer().channel0Divisor(), 65536u);
  }
}

// Without a warning sink of its own the player tells the machine's host
// hooks, and with no hooks it says nothing: the show itself never prints.
TEST(ModulePlayer, WithoutASinkTheWarningGoesToTheHostHooks) {
  struct Hooks : platform::HostHooks {
    void onWarning(std::string_view text) override { heard.emplace_back(text); }
    std::vector<std::string> heard;
  };
  const std::vector<std::uint8_t> missing(3000, 0);
  for (const bool withHooks : {true, false}) {
    platform::Machine machine(PlayerRig::quiet());
    Hooks hooks;
    if (withHooks) machine.setHostHooks(&hooks);
    ModulePlayer player(machine);
    std::memcpy(machine.at(testing::kModuleSegment), missing.data(), missing.size());
    player.LoadModule(machine.at(testing::kModuleSegment), missing.size(), 0);
    EXPECT_FALSE(player.moduleLoaded());
    ASSERT_EQ(hooks.heard.size(), withHooks ? 1u : 0u);
    if (withHooks) {
      EXPECT_NE(hooks.heard[0].find("no music module"), std::string::npos);
    }
    // hooks is declared after machine and so destroyed before it; detaching leaves the machine no
    // dangling pointer.
    machine.setHostHooks(nullptr);
  }
}

TEST(ModulePlayer, SurvivesDamagedModules) {
  // A fixed seed gives the same damage in each run, so a failure can be repeated.
  std::mt19937 random(7);
  const auto good = MakeStm();
  for (int round = 0; round < 60; ++round) {
    auto m = good;
    const int changes = 1 + round % 8;
    for (int i = 0; i < changes; ++i) {
      // Mostly the header, instruments and pattern; sometimes anywhere.
      const std::size_t at = random() % (round % 3 == 0 ? m.size() : 1200);
      m[at] = static_cast<std::uint8_t>(random());
    }
    PlayerRig rig;
    rig.setUp(0x378, 7000, m);
    rig.player.Start();
    rig.machine.idle(kSecond / 5);
    rig.player.Stop();
    // Damage can hit bytes that the module check accepts, so no warning is as good as one; the
    // point is that playing gets through.
    EXPECT_LE(rig.warnings.size(), 1u);
  }
}

}  // namespace
}  // namespace tar::sound
