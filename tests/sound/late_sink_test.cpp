// A sink that listens only over some stretches of a run hears, sample for
// sample, what a sink that listened all along heard over those stretches,
// on each device playing the show's music: synthesis that starts late (or
// again) begins early enough to be exact.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/refresh_rate.h"
#include "platform/sound_devices.h"
#include "player_fixture.h"
#include "tools/music/module.h"

namespace tar::sound::testing {
namespace {

using platform::Nanos;

constexpr Nanos kMs = 1'000'000;

// The late sink listens from `from` to `to`.
struct Stretch {
  Nanos from;
  Nanos to;
};

struct Case {
  const char* name;
  std::vector<Stretch> listening;
  bool filtered = true;
};

// Both rigs play the show's music on the device at `port` in step; the
// late one's sink is set only over the stretches. Returns the samples the
// continuous sink heard over them, and the late sink's.
std::pair<std::vector<std::int16_t>, std::vector<std::int16_t>> Listen(std::uint16_t port,
                                                                       const Case& c) {
  PlayerRig all, late;
  late.machine.setAudioSink(nullptr);
  const auto module = music::BuildModule();
  for (PlayerRig* rig : {&all, &late}) {
    rig->machine.sound().setOutputFilter(c.filtered);
    rig->setUp(port, 15000, module);
    rig->player.Start();
  }
  std::vector<std::int16_t> expected;
  auto runTo = [&](Nanos t) {
    all.machine.idle(t - all.machine.now());
    late.machine.idle(t - late.machine.now());
  };
  for (const Stretch& s : c.listening) {
    runTo(s.from);
    const std::size_t first = all.audio.samples.size();
    late.machine.setAudioSink(&late.audio);
    runTo(s.to);
    late.machine.setAudioSink(nullptr);
    expected.insert(expected.end(), all.audio.samples.begin() + static_cast<std::ptrdiff_t>(first),
                    all.audio.samples.end());
  }
  return {expected, late.audio.samples};
}

TEST(LateSink, HearsWhatASinkListeningAllAlongHeard) {
  const Case cases[] = {
      {"from 2.345678901 s", {{2'345'678'901, 3'400 * kMs}}},
      {"from a refresh start on", {{platform::refreshStartNs(200), 3'900 * kMs}}},
      {"from 0.2 s, within the first warm-up", {{200 * kMs, 1'300 * kMs}}},
      {"away for one refresh", {{0, 700 * kMs}, {700 * kMs + 14 * kMs, 1'700 * kMs}}},
      {"away for a quarter second", {{0, 1'000 * kMs}, {1'250 * kMs, 2'000 * kMs}}},
      {"away for two seconds", {{0, 500 * kMs}, {2'500 * kMs, 3'500 * kMs}}},
      {"from 1.9 s, bare output", {{1'900 * kMs, 2'900 * kMs}}, false},
  };
  const struct {
    const char* name;
    std::uint16_t port;
  } devices[] = {{"DAC on LPT1", 0x378}, {"Sound Blaster", 0x0000}, {"PC speaker", 0x0042}};
  for (const auto& d : devices) {
    for (const Case& c : cases) {
      const auto [expected, heard] = Listen(d.port, c);
      const std::string what = std::string(d.name) + ", " + c.name;
      ASSERT_GT(expected.size(), 40'000u) << what;
      ASSERT_EQ(heard.size(), expected.size()) << what;
      std::size_t differ = 0;
      while (differ < heard.size() && heard[differ] == expected[differ]) ++differ;
      EXPECT_EQ(differ, heard.size()) << what << ": first differs at sample " << differ;
    }
  }
}

}  // namespace
}  // namespace tar::sound::testing
