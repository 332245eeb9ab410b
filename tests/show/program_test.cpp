#include "show/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/bios.h"
#include "platform/machine.h"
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
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  struct Console final : platform::HostHooks {
    void onConsoleOutput(std::string_view utf8) override { text += utf8; }
    void onFlip(platform::Machine& machine, std::uint32_t) override {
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
  EXPECT_EQ(console.text.find("Sorry"), std::string::npos) << console.text;
}

// The shipped program file, when the build has made it.
class ShippedProgram : public ProgramRun {
 protected:
  void SetUp() override {
    const fs::path program = fs::path(TAR_BUILD_DIR) / "tarmelin.exe";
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
    console.escAt = kOpeningFlips + kPassFlips + 700;
    RecordingPlayer player;
    ASSERT_EQ(Run(machine, console, &player), 0) << console.text;
    EXPECT_EQ(console.flips, console.escAt + kFinaleFlips);
    const std::string wanted = std::string(c.calls) + (c.device ? std::string(63, 'V') + "T" : "");
    EXPECT_EQ(player.calls, wanted);
    EXPECT_NE(console.text.find("Moozak:    Luma/Kiln"), std::string::npos) << console.text;
    EXPECT_EQ(machine.bios().videoMode(), 0x03);
  }
}

}  // namespace
}  // namespace tar::show
