/*
 * Runs the whole program on an emulated machine whose current directory is a temporary folder, and
 * checks it from outside: exit status, console text, video mode, player calls and sound samples.
 * The base fixture makes the folder and turns the program's exit exception into a status; the
 * derived one copies in the built program file and skips its tests without it. Host hooks count
 * flips and type Esc at a chosen one. The last test compares the sound of a run heard from
 * power-on with that of runs heard from later on.
 */
#include "show/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "show_fixture.h"

namespace tar::show {
namespace {

namespace fs = std::filesystem;
using testing::RecordingPlayer;

// A fresh current directory for one emulated run.
class ProgramRun : public ::testing::Test {
 protected:
  ProgramRun() {
    dir = fs::temp_directory_path() /
          ("show-program-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an earlier run is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ProgramRun() override { fs::remove_all(dir); }

  platform::MachineSettings Settings() const {
    platform::MachineSettings settings = testing::QuietMachine();
    settings.currentDirectory = dir;
    return settings;
  }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before a run reads them.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  struct Console final : platform::HostHooks {
    void onConsoleOutput(std::string_view utf8) override { text += utf8; }
    void onFlip(platform::Machine& machine, std::uint32_t) override {
      // The count is at least 1 when compared, so the default escAt of 0 types no key.
      if (++flips == escAt) machine.bios().pushKey(platform::key::kEsc);
    }
    std::string text;
    std::uint64_t flips = 0, escAt = 0;
  };

  int Run(platform::Machine& machine, Console& console, sound::PlayerDriver* player) {
    machine.setHostHooks(&console);
    try {
      RunProgram(machine, player);
    } catch (const platform::ProcessExit& exit) {
      machine.setHostHooks(nullptr);
      return exit.status;
    }
  }

  fs::path dir;
};

// The lowest free memory that is enough: 408000 gets past the check, 407999 gives the message.
constexpr std::uint32_t kNeededBytes = 408000;

TEST_F(ProgramRun, ShortMemoryGivesTheMessageBeforeAnythingElse) {
  for (std::uint32_t free : {kNeededBytes - 1, kNeededBytes - 16, 300000u, 64000u}) {
    platform::MachineSettings settings = Settings();
    settings.freeMemoryBytes = free;
    platform::Machine machine(settings);
    Console console;
    RecordingPlayer player;
    EXPECT_EQ(Run(machine, console, &player), kMemoryFailureStatus) << free;
    EXPECT_EQ(console.text,
              "Sorry, there is not enough memory to execute Tarmelion.\n"
              "Please, remove some TSR drivers!")
        << free;
    EXPECT_TRUE(fs::is_empty(dir)) << free;  // no intro.cfg
    EXPECT_EQ(player.calls, "");
    EXPECT_EQ(machine.bios().videoMode(), 0x03);
  }
}

TEST_F(ProgramRun, JustEnoughMemoryGoesOnToTheDeviceChoice) {
  WriteFile("intro.cfg", std::string(1, '\0'));
  platform::MachineSettings settings = Settings();
  settings.freeMemoryBytes = kNeededBytes;
  platform::Machine machine(settings);
  Console console;
  RecordingPlayer player;
  Run(machine, console, &player);  // ends at the missing program file
  // Only the absence of the message counts here; the exit status is ignored, because the run still
  // stops for want of the program file.
  EXPECT_EQ(console.text.find("Sorry"), std::string::npos) << console.text;
}

// The shipped program file, when the build has made it.
class ShippedProgram : public ProgramRun {
 protected:
  void SetUp() override {
    const fs::path program = fs::path(TAR_BUILD_DIR) / "tarmelin.exe";
    // A skip in SetUp keeps the test body from running.
    if (!fs::exists(program)) GTEST_SKIP() << "no " << program;
    fs::copy_file(program, dir / "tarmelin.exe");
  }
};

TEST_F(ShippedProgram, RunsThroughTheShowAndTheFinaleToStatusZero) {
  struct Case {
    char device;
    const char* calls;  // the player's calls, volumes and stop included
  } cases[] = {{0, ""}, {1, "OLRSTS"}};
  for (const Case& c : cases) {
    fs::remove(dir / "intro.cfg");
    WriteFile("intro.cfg", std::string(1, c.device));
    platform::Machine machine(Settings());
    Console console;
    // Esc falls 700 flips into the second pass, so the run also crosses from one pass to the next.
    console.escAt = kOpeningFlips + kPassFlips + 700;
    RecordingPlayer player;
    ASSERT_EQ(Run(machine, console, &player), 0) << console.text;
    EXPECT_EQ(console.flips, console.escAt + kFinaleFlips);
    // For device 1 this is OLRSTS, 63 volume steps and the stop, 70 letters in all; for device 0
    // it is empty.
    const std::string wanted = std::string(c.calls) + (c.device ? std::string(63, 'V') + "T" : "");
    EXPECT_EQ(player.calls, wanted);
    EXPECT_NE(console.text.find("Moozak:    Luma/Kiln"), std::string::npos) << console.text;
    EXPECT_EQ(machine.bios().videoMode(), 0x03);
  }
}

// A run of the show that keeps its sound from refresh `listenFrom` on (0:
// from power-on, the sink set before the program starts), as a replay that
// seeks would; Esc at flip `escAt`, the end at flip `endAt`.
struct Listener final : platform::HostHooks, platform::AudioSink {
  struct Ended {};
  void onAudio(std::span<const std::int16_t> s) override {
    samples.insert(samples.end(), s.begin(), s.end());
  }
  void onRefresh(platform::Machine& machine) override {
    const std::uint64_t refresh = machine.vga().refreshCount();
    heardBy.resize(refresh + 1);
    // Noted before the sink may be set below, so heardBy[r] is the index at which the sound from
    // refresh r on begins.
    heardBy[refresh] = samples.size();
    if (refresh == listenFrom) machine.setAudioSink(this);
  }
  void onFlip(platform::Machine& machine, std::uint32_t) override {
    ++flips;
    if (flips == escAt) {
      machine.bios().pushKey(platform::key::kEsc);
      escRefresh = machine.vga().refreshCount();
    }
    if (flips == endAt) throw Ended{};
  }
  void onConsoleOutput(std::string_view) override {}
  std::uint64_t listenFrom = 0, escAt = 0, endAt = 0, flips = 0, escRefresh = 0;
  std::vector<std::int16_t> samples;
  std::vector<std::size_t> heardBy;  // by refresh: the samples given by its start
};

TEST_F(ShippedProgram, ASinkSetAtAnyRefreshHearsWhatOneSetAtPowerOnHeard) {
  auto listen = [&](std::uint64_t from) {
    platform::Machine machine(Settings());
    Listener listener;
    listener.listenFrom = from;
    listener.escAt = kOpeningFlips + 900;
    listener.endAt = listener.escAt + 100;
    machine.setHostHooks(&listener);
    if (from == 0) machine.setAudioSink(&listener);
    EXPECT_THROW(RunProgram(machine), Listener::Ended);
    // The listener goes back to the caller, so the machine lets go of both pointers to it first.
    machine.setHostHooks(nullptr);
    machine.setAudioSink(nullptr);
    return listener;
  };
  // 1 DAC on LPT1, 3 Sound Blaster, 4 PC speaker: seeks into the first
  // pass, and into the finale's fade.
  for (char device : {1, 3, 4}) {
    fs::remove(dir / "intro.cfg");
    WriteFile("intro.cfg", std::string(1, device));
    const Listener all = listen(0);
    // The second start is taken from the full run's own Esc refresh, which is why that run comes
    // first.
    for (std::uint64_t from : {std::uint64_t{kOpeningFlips + 377}, all.escRefresh + 40}) {
      const Listener late = listen(from);
      const std::string what =
          "device " + std::to_string(device) + " from refresh " + std::to_string(from);
      ASSERT_LT(from, all.heardBy.size()) << what;
      // What the late run hears must be the full run's samples from this index to the end.
      const std::size_t first = all.heardBy[from];
      ASSERT_EQ(late.samples.size(), all.samples.size() - first) << what;
      ASSERT_GT(late.samples.size(), 48'000u) << what;
      // Counting the equal samples lets a failure name the first that differs instead of printing
      // two long lists.
      std::size_t same = 0;
      while (same < late.samples.size() && late.samples[same] == all.samples[first + same]) ++same;
      EXPECT_EQ(same, late.samples.size()) << what << ": first differs at sample " << same;
      // Two silent runs would match as well, so the samples must also spread over more than 2000.
      const auto [low, high] = std::minmax_element(late.samples.begin(), late.samples.end());
      EXPECT_GT(*high - *low, 2000) << what << ": the music sounds";
    }
  }
}

}  // namespace
}  // namespace tar::show
