// The machine's view and the show's probe over a run of the shipped
// program file: the sound device and the timer's rate for each output, the
// module's position, the DAC entries a fade and the band write, and the
// sync bits after n.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/bios.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "platform/machine_view.h"
#include "platform/refresh_rate.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "show/program.h"
#include "show/show_probe.h"

namespace tar::pictures {
namespace {

namespace fs = std::filesystem;

struct Seen {
  std::uint64_t refresh;
  platform::MachineView machine;
  std::vector<std::uint8_t> marks;  // the DAC entries written in the refresh before
  show::ShowView show;
};

struct Watcher final : platform::HostHooks {
  explicit Watcher(const show::ShowProbe& p) : probe(p) {}
  void onRefresh(platform::Machine& machine) override {
    if (!reading) {
      if (machine.vga().refreshCount() == lastRefresh) {
        end.emplace(Copy(machine.view()));
        throw Done{};
      }
      return;
    }
    const platform::MachineView v = machine.view();
    seen.push_back({v.refresh,
                    v,
                    {v.dacWrittenLastRefresh.begin(), v.dacWrittenLastRefresh.end()},
                    probe.read()});
    if (v.refresh == nAt) machine.bios().pushKey(platform::key::forChar('n'));
    if (v.refresh == lastRefresh) {
      end.emplace(Copy(v));
      throw Done{};
    }
  }
  // What the run has made by its end: the window, the DAC, time and counts.
  struct End {
    std::vector<std::uint8_t> window, dac;
    std::int64_t nowNs;
    std::uint64_t irqs;
    std::array<std::uint64_t, 3> samples;
    friend bool operator==(const End&, const End&) = default;
  };
  static End Copy(const platform::MachineView& v) {
    return {{v.videoWindow.begin(), v.videoWindow.end()},
            {v.dac.begin(), v.dac.end()},
            v.nowNs,
            v.irq0Count,
            v.samplesReceived};
  }
  struct Done {};
  bool reading = true;
  std::optional<End> end;
  const show::ShowProbe& probe;
  std::uint64_t nAt = 0, lastRefresh = 900;
  std::vector<Seen> seen;  // seen[i]: refresh i + 1
};

// A run of the shipped program with output device `device` (intro.cfg),
// read at every refresh (or, without `reading`, only at its end).
std::vector<Seen> Watch(char device, std::uint64_t nAt = 0, bool reading = true,
                        std::optional<Watcher::End>* end = nullptr) {
  const fs::path dir = fs::temp_directory_path() /
                       ("view-" + std::to_string(::getpid()) + "-" + std::to_string(int{device}));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(TAR_BUILD_DIR) / "tarmelin.exe", dir / "tarmelin.exe");
  std::ofstream(dir / "intro.cfg", std::ios::binary) << device;
  platform::MachineSettings settings;
  settings.currentDirectory = dir;
  platform::Machine machine(settings);
  show::ShowProbe probe;
  Watcher watcher(probe);
  watcher.nAt = nAt;
  watcher.reading = reading;
  machine.setHostHooks(&watcher);
  try {
    show::RunProgram(machine, nullptr, &probe);
  } catch (const Watcher::Done&) {
  }
  machine.setHostHooks(nullptr);
  EXPECT_FALSE(probe.attached());  // let go as the program unwound
  fs::remove_all(dir);
  if (end) *end = watcher.end;
  return std::move(watcher.seen);
}

int RowsFromStart(const show::MusicPosition& m) { return m.order * 64 + m.row; }

TEST(ShowView, TimerRateSoundDeviceAndModuleForEachOutput) {
  if (!fs::exists(fs::path(TAR_BUILD_DIR) / "tarmelin.exe")) GTEST_SKIP() << "no tarmelin.exe";
  struct Case {
    char device;
    platform::SoundDevice sound;
  } cases[] = {{1, platform::SoundDevice::ParallelDac},
               {3, platform::SoundDevice::SoundBlaster},
               {4, platform::SoundDevice::Speaker}};
  std::vector<int> rowsAt800;
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.device});
    const std::vector<Seen> seen = Watch(c.device);
    ASSERT_EQ(seen.size(), 900u);
    const Seen& s = seen[799];
    ASSERT_TRUE(s.show.module && s.show.module->started);
    EXPECT_TRUE(s.show.musicPlaying);
    ASSERT_GT(s.show.mixingRateHz, 0);
    // The player reprograms the timer to the mixing rate, a sample an IRQ0.
    EXPECT_EQ(s.machine.pitDivisor, platform::kPitHz / s.show.mixingRateHz);
    EXPECT_DOUBLE_EQ(s.machine.pitRateHz, double(platform::kPitHz) / s.machine.pitDivisor);
    ASSERT_TRUE(s.machine.soundDevice);
    EXPECT_EQ(*s.machine.soundDevice, c.sound);
    EXPECT_DOUBLE_EQ(s.machine.mixingRateHz, s.machine.pitRateHz);
    // The BIOS's tick still comes 18.2 times a second: the player passes
    // one interrupt in rate / 18 on, and the 1Ch calls follow it.
    EXPECT_EQ(s.machine.userTickCount, s.machine.biosTicks);
    EXPECT_LT(s.machine.userTickCount, s.machine.irq0Count);
    EXPECT_NEAR(double(s.machine.userTickCount), 800 / platform::kRefreshHz * 18.2, 20);
    // The module moves on row by row, at its speed and tempo.
    const auto& m200 = *seen[199].show.module;
    const auto& m800 = *s.show.module;
    EXPECT_GT(m800.speed, 0);
    EXPECT_GT(m800.tempoBpm, 0);
    for (std::size_t i = 200; i < 800; ++i) {
      const int step =
          RowsFromStart(*seen[i].show.module) - RowsFromStart(*seen[i - 1].show.module);
      ASSERT_TRUE(step == 0 || step == 1) << "refresh " << i + 1;
    }
    const double rowSeconds = m800.speed * 2.5 / m800.tempoBpm;
    EXPECT_NEAR(RowsFromStart(m800) - RowsFromStart(m200), 600 / platform::kRefreshHz / rowSeconds,
                2);
    rowsAt800.push_back(RowsFromStart(m800));
    EXPECT_EQ(m800.channels.size(), 4u);
  }
  // The same tracker time on every device, whatever its mixing rate.
  for (int rows : rowsAt800) EXPECT_NEAR(rows, rowsAt800[0], 1);
}

TEST(ShowView, ReadingAtEveryRefreshChangesNothingOfTheRun) {
  if (!fs::exists(fs::path(TAR_BUILD_DIR) / "tarmelin.exe")) GTEST_SKIP() << "no tarmelin.exe";
  std::optional<Watcher::End> read, unread;
  Watch(3, 0, true, &read);
  Watch(3, 0, false, &unread);
  ASSERT_TRUE(read && unread);
  EXPECT_TRUE(*read == *unread);
  EXPECT_GT(read->samples[1], 0u);  // the music played through the Sound Blaster
}

TEST(ShowView, DacMarksOfAFadeAndOfTheBandAndTheSyncBitsAfterN) {
  if (!fs::exists(fs::path(TAR_BUILD_DIR) / "tarmelin.exe")) GTEST_SKIP() << "no tarmelin.exe";
  const std::vector<Seen> seen = Watch(0, 700);
  auto count = [](const Seen& s) { return std::count(s.marks.begin(), s.marks.end(), 1); };
  // A fade step writes the whole DAC.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.begin() + 300,
                          [&](const Seen& s) { return count(s) == 256; }));
  // In the pass, a refresh whose only DAC writes are a flip's band: the
  // entries 207 to 239, no others.
  const bool band = std::any_of(seen.begin() + 400, seen.end(), [&](const Seen& s) {
    if (!s.show.textCycle || count(s) != 33) return false;
    for (int e = 207; e <= 239; ++e) {
      if (s.marks[static_cast<std::size_t>(e)] != 1) return false;
    }
    return true;
  });
  EXPECT_TRUE(band);
  // n at refresh 700: the sync bits go both positive, the 400 lines
  // within the monitor's 480.
  const Seen& before = seen[650];
  const Seen& after = seen.back();
  EXPECT_EQ(before.machine.miscOutput, 0x63);
  EXPECT_EQ(platform::syncPolarity(before.machine.miscOutput).lines, 400);
  EXPECT_EQ(before.show.timingToggle, 0);
  EXPECT_EQ(after.show.timingToggle, 1);
  EXPECT_EQ(after.machine.miscOutput, 0x33);
  const platform::SyncPolarity sync = platform::syncPolarity(after.machine.miscOutput);
  EXPECT_FALSE(sync.horizontalNegative);
  EXPECT_FALSE(sync.verticalNegative);
  EXPECT_EQ(sync.lines, 0);
}

}  // namespace
}  // namespace tar::pictures
