/*
 * Runs SelectOutputDevice on an emulated machine and checks what it leaves behind: console text,
 * the text screen, waiting keys, intro.cfg and the MusicState. The fixture gives each test a
 * directory of its own and makes it the machine's current directory; without an intro.cfg there
 * the call prompts and stores a choice, with one it uses the stored byte. For a prompt the keys
 * must be pushed before the call, as it goes on reading until a valid one comes. Machine speed
 * enters through pollNs and decides the mixing rate.
 */
#include "sound/output_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace tar::sound {
namespace {

namespace fs = std::filesystem;
namespace key = platform::key;

struct Console final : platform::HostHooks {
  std::string text;    // standard output
  std::string errors;  // standard error
  void onConsoleOutput(std::string_view utf8) override { text += utf8; }
  void onErrorOutput(std::string_view utf8) override { errors += utf8; }
};

const std::string kPrompt =
    " Please select output device:\r\n\n"
    "0> No music  1> D/A on LPT1  2> D/A on LPT2  3> SoundBlaster at 220h\r\n\n"
    "Choose: ";

class OutputDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the running test, so tests do not meet each other's intro.cfg; removing it first
    // clears what an aborted run left.
    dir = fs::path(TAR_BUILD_DIR) / "sound_tests" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  platform::MachineSettings settings() const {
    platform::MachineSettings s;
    s.currentDirectory = dir;  // console output goes to the tests' hooks
    return s;
  }
  void writeConfig(std::string bytes) const {
    // Binary mode and the string's own length keep each byte as given, NUL included.
    std::ofstream(dir / "intro.cfg", std::ios::binary) << bytes;
  }
  std::string readConfig() const {
    // A file that does not exist reads as an empty string, just like an empty one.
    std::ifstream in(dir / "intro.cfg", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Marks a cell of the text screen, to see whether the screen was cleared.
  static void mark(platform::Machine& m) {
    m.textScreen().setCell(20, 40, {'#', 0x1E});
    m.textScreen().setCell(24, 79, {'#', 0x1E});
  }
  static bool marked(platform::Machine& m) { return m.textScreen().cell(20, 40).character == '#'; }
  // Both marks cleared to blanks of attribute 7: the whole 80 x 25 window.
  static bool clearedToGrey(platform::Machine& m) {
    for (const auto& [row, column] : {std::pair{20, 40}, std::pair{24, 79}}) {
      const platform::TextCell& cell = m.textScreen().cell(row, column);
      if (cell.character != ' ' || cell.attribute != 0x07) return false;
    }
    return true;
  }

  fs::path dir;
};

TEST_F(OutputDeviceTest, FirstRunPromptsStoresTheValueAndSetsThePort) {
  struct Case {
    char digit;
    std::uint16_t lpt2;
    std::uint16_t port;
    std::uint8_t available;
  } cases[] = {
      {'0', 0, 0x00FF, 0},     {'1', 0, 0x0378, 1},
      {'2', 0x278, 0x0278, 1}, {'2', 0, 0x0000, 1},  // no LPT2: the Sound Blaster's word
      {'3', 0, 0x0000, 1},     {'4', 0, 0x0042, 1},  // the unlisted PC speaker
  };
  for (const Case& c : cases) {
    // The case before left an intro.cfg, which would answer in place of the prompt.
    fs::remove(dir / "intro.cfg");
    auto s = settings();
    s.lpt2 = c.lpt2;
    platform::Machine machine(s);
    Console console;
    machine.setHostHooks(&console);
    mark(machine);
    machine.bios().pushKey(key::forChar(c.digit));
    MusicState state;
    SelectOutputDevice(machine, state);
    EXPECT_EQ(console.text, kPrompt + c.digit) << c.digit;
    EXPECT_TRUE(clearedToGrey(machine)) << "screen cleared";
    // The file gets the number and not its character: '2' is stored as byte 0x02. The count form
    // of the string constructor is needed for '0', whose byte is NUL.
    EXPECT_EQ(readConfig(), std::string(1, static_cast<char>(c.digit - '0'))) << c.digit;
    EXPECT_EQ(state.OutputPort, c.port) << c.digit;
    EXPECT_EQ(state.MusicAvailable, c.available) << c.digit;
    EXPECT_EQ(state.MixingRate, 15000) << c.digit;
    // MusicPlaying follows the mixing rate, not the choice: it is 1 even for '0', where
    // MusicAvailable is 0.
    EXPECT_EQ(state.MusicPlaying, 1) << c.digit;
  }
}

TEST_F(OutputDeviceTest, OnlyDigitsUpToFourLeaveThePromptUnechoed) {
  platform::Machine machine(settings());
  Console console;
  machine.setHostHooks(&console);
  // '/' and '5' are the characters next to the accepted range '0' to '4'. The first valid key,
  // '3', ends the prompt, so '1' is left in the buffer.
  for (std::uint16_t code : {key::kEsc, key::kF1, key::kEnter, key::kSpace, key::kUp,
                             key::forChar('5'), key::forChar('9'), key::forChar('/'),
                             key::forChar('a'), key::forChar('3'), key::forChar('1')}) {
    ASSERT_TRUE(machine.bios().pushKey(code));
  }
  MusicState state;
  SelectOutputDevice(machine, state);
  EXPECT_EQ(console.text, kPrompt + "3");
  EXPECT_EQ(readConfig(), "\x03");
  EXPECT_EQ(machine.bios().keysWaiting(), 1);  // the key after the choice stays
}

TEST_F(OutputDeviceTest, StoredChoiceIsUsedWithoutPromptOrClear) {
  auto s = settings();
  s.lpt2 = 0x3BC;
  platform::Machine machine(s);
  Console console;
  machine.setHostHooks(&console);
  mark(machine);
  writeConfig("\x02");
  // A waiting key that would choose otherwise: it must stay unread, and port 0x3BC must come from
  // the stored 2.
  machine.bios().pushKey(key::forChar('1'));
  MusicState state;
  SelectOutputDevice(machine, state);
  EXPECT_EQ(console.text, "");
  EXPECT_TRUE(marked(machine));
  EXPECT_EQ(machine.bios().keysWaiting(), 1);
  EXPECT_EQ(state.OutputPort, 0x3BC);
  EXPECT_EQ(state.MusicAvailable, 1);
  EXPECT_EQ(readConfig(), "\x02");
}

TEST_F(OutputDeviceTest, OddFilesMeanNoMusicAndStayAsTheyAre) {
  // An existing file counts as the stored choice even when empty, so no case prompts. The two-byte
  // string needs its length given, or it would end at the NUL; its first byte 0 wins over the 3.
  // The character '3' is byte 0x33, or 51, and so above 4.
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;  // nullptr: nothing said
  } cases[] = {
      {"zero bytes", "", nullptr},
      {"only the first byte counts", std::string("\x00\x03", 2), nullptr},
      {"byte above 4", "\x07", "intro.cfg holds 0x07"},
      {"digit character", "3", "intro.cfg holds 0x33"},
  };
  for (const Case& c : cases) {
    platform::Machine machine(settings());
    Console console;
    machine.setHostHooks(&console);
    writeConfig(c.bytes);
    MusicState state;
    SelectOutputDevice(machine, state);
    EXPECT_EQ(state.OutputPort, 0x00FF) << c.name;
    EXPECT_EQ(state.MusicAvailable, 0) << c.name;
    // Told on standard error, with how to choose again; nothing on standard output.
    EXPECT_EQ(console.text, "") << c.name;
    if (c.says == nullptr) {
      EXPECT_EQ(console.errors, "") << c.name;
    } else {
      EXPECT_NE(console.errors.find(c.says), std::string::npos) << c.name << ": " << console.errors;
      EXPECT_NE(console.errors.find("no music; delete intro.cfg to choose again."),
                std::string::npos)
          << console.errors;
    }
    EXPECT_EQ(readConfig(), c.bytes) << c.name;
  }
}

TEST_F(OutputDeviceTest, ConfigThatCannotBeReadMeansNoMusic) {
  // A directory of that name makes reading fail whatever rights the tests run with.
  fs::create_directory(dir / "intro.cfg");  // there, but no file
  platform::Machine machine(settings());
  Console console;
  machine.setHostHooks(&console);
  MusicState state;
  SelectOutputDevice(machine, state);
  EXPECT_EQ(state.MusicAvailable, 0);
  EXPECT_NE(console.errors.find("intro.cfg cannot be read"), std::string::npos) << console.errors;
  EXPECT_EQ(console.text, "");
}

TEST_F(OutputDeviceTest, CreateErrorEndsTheProgramWithTheScreenUntouched) {
  auto s = settings();
  // No file can be created in a folder that does not exist. No key is pushed: the failure has to
  // come before the prompt, which the exact text below confirms.
  s.currentDirectory = dir / "no such folder";
  platform::Machine machine(s);
  Console console;
  machine.setHostHooks(&console);
  mark(machine);
  MusicState state;
  // Caught by hand to read the status; FAIL covers a call that returns.
  try {
    SelectOutputDevice(machine, state);
    FAIL() << "the program went on";
  } catch (const platform::ProcessExit& e) {
    EXPECT_EQ(e.status, kFileCreateErrorStatus);
  }
  EXPECT_EQ(console.text, "File create error.");
  // The host adds where and why on standard error; the program itself says no more.
  EXPECT_EQ(console.errors, "");
  EXPECT_NE(machine.dos().createFailure().find("intro.cfg cannot be created in "),
            std::string::npos)
      << machine.dos().createFailure();
  EXPECT_TRUE(marked(machine));
}

TEST_F(OutputDeviceTest, MachineSpeedChoosesTheMixingRate) {
  // Longer polls stand for a slower machine and bring a lower rate. Both ends of the table, 10 and
  // 2000, give rate 0, which turns MusicPlaying and MusicAvailable off although the stored choice
  // is still 1.
  struct Case {
    std::int64_t pollNs;
    std::uint16_t rate;
  } cases[] = {{100, 15000}, {650, 12000}, {900, 9000}, {1200, 7000}, {2000, 0}, {10, 0}};
  for (const Case& c : cases) {
    auto s = settings();
    s.pollNs = c.pollNs;
    platform::Machine machine(s);
    writeConfig("\x01");
    MusicState state;
    SelectOutputDevice(machine, state);
    EXPECT_EQ(state.MixingRate, c.rate) << "pollNs " << c.pollNs;
    EXPECT_EQ(state.MusicPlaying, c.rate != 0) << "pollNs " << c.pollNs;
    EXPECT_EQ(state.MusicAvailable, c.rate != 0) << "pollNs " << c.pollNs;
    EXPECT_EQ(readConfig(), "\x01");  // the choice stays
  }
}

}  // namespace
}  // namespace tar::sound
