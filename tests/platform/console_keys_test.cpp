// The console (text screen and its UTF-8 mirror) and the BIOS keyboard.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/text_screen.h"
#include "quiet_machine.h"

namespace tar::platform {
namespace {

// Sends text through the DOS print calls and keys through the BIOS buffer, then checks the
// resulting screen cells, cursor, mirrored UTF-8 and machine clock. The keyboard tests either fill
// the buffer beforehand or let a host hook supply the key during a blocking read. Each test builds
// its own machine, so no state carries over.
struct Capture final : HostHooks {
  std::string out;
  void onConsoleOutput(std::string_view utf8) override { out += utf8; }
};

MachineSettings mirrored() {
  MachineSettings s;
  s.mirrorConsole = true;
  return s;
}

TEST(Console, PowerOnShowsThePrompt) {
  Machine m(testing::quietSettings());
  EXPECT_EQ(m.textScreen().rowText(0), "C:\\>tarmelin");
  EXPECT_EQ(m.textScreen().cursorRow(), 1);
  EXPECT_EQ(m.textScreen().cursorColumn(), 0);
  EXPECT_EQ(m.bios().videoMode(), 0x03);
}

TEST(Console, MirrorTurnsCodePage437IntoUtf8) {
  struct Case {
    std::string dos;
    std::string utf8;
  };
  // A dollar sign ends the string, the bell (0x07) leaves no output, and a carriage return right
  // after a line feed is dropped, while one before it is kept. The last literal is split because
  // \x0A0 would be one hex escape.
  const Case cases[] = {
      {"\xC9\xCD\xCD\xBB\x0A\x0D$", "╔══╗\n"},
      {"Line\x0A\x0DNext$ignored", "Line\nNext"},
      {"\xBA Code: \x01\x7F\xE1\xFE\x07$", "║ Code: ☺⌂ß■"},
      {" Please:\x0D\x0A\x0A"
       "0>$",
       " Please:\r\n\n0>"},
  };
  for (const Case& c : cases) {
    Machine m(mirrored());
    Capture hooks;
    m.setHostHooks(&hooks);
    m.dos().printString(c.dos.c_str());
    EXPECT_EQ(hooks.out, c.utf8);
  }
}

TEST(Console, TeletypeIntoTheTextScreen) {
  Machine m(testing::quietSettings());
  Capture hooks;
  m.setHostHooks(&hooks);
  m.bios().clearWindow(0, 0, 24, 79, 0x1F);
  // Backspace moves the cursor without erasing, so C overwrites B.
  m.dos().printString(
      "AB\x08"
      "C\x0A\x0D\xC9$");
  m.dos().printChar('4');
  const TextScreen& t = m.textScreen();
  EXPECT_EQ(t.rowText(1), "AC");
  EXPECT_EQ(t.rowText(2), "╔4");
  EXPECT_EQ(t.cell(1, 0).attribute, 0x1F);  // the cell keeps its attribute
  EXPECT_EQ(t.cursorRow(), 2);
  EXPECT_EQ(t.cursorColumn(), 2);
  EXPECT_TRUE(hooks.out.empty());  // not mirrored when the settings say so
  // At the bottom the screen scrolls up.
  for (int i = 0; i < 30; ++i) m.dos().printString((std::to_string(i) + "\x0A\x0D$").c_str());
  // From row 2, thirty line feeds would reach row 32; stopping at 24 scrolls eight rows away, so
  // row 0 shows what was due on row 8, the number 6.
  EXPECT_EQ(t.rowText(23), "29");
  EXPECT_EQ(t.rowText(0), "6");
  EXPECT_EQ(t.cursorRow(), 24);
}

TEST(Keyboard, FifteenKeysReadOneAtATime) {
  Machine m(testing::quietSettings());
  Bios& bios = m.bios();
  EXPECT_FALSE(bios.keyAvailable());
  for (int i = 0; i < Bios::kKeyBufferSize; ++i)
    EXPECT_TRUE(bios.pushKey(key::forChar(static_cast<char>('a' + i))));
  EXPECT_FALSE(bios.pushKey(key::kEsc));  // full
  EXPECT_EQ(bios.keysWaiting(), 15);
  EXPECT_TRUE(bios.keyAvailable());
  EXPECT_EQ(bios.keysWaiting(), 15);  // looking does not take it
  EXPECT_EQ(bios.readKey(), 0x1E61);  // 'a'
  // The read freed one slot, and Esc queues behind b to o.
  EXPECT_TRUE(bios.pushKey(key::kEsc));
  for (int i = 1; i < Bios::kKeyBufferSize; ++i) EXPECT_EQ(bios.readKey() & 0xFF, 'a' + i);
  EXPECT_EQ(bios.readKey(), key::kEsc);
  EXPECT_THROW(bios.readKey(), NoMoreInput);  // empty and no host to ask
}

TEST(Keyboard, WaitingLetsTimePass) {
  struct Typist final : HostHooks {
    int asked = 0;
    bool onKeyWait(Machine& m) override {
      if (++asked == 60) m.bios().pushKey(key::forChar('4'));
      return asked < 100;
    }
  } hooks;
  Machine m(testing::quietSettings());
  m.setHostHooks(&hooks);
  EXPECT_EQ(m.bios().readKey(), 0x0534);
  // The key comes on the 60th look, after 59 waits: past one timer tick (about 54.9 ms) and four
  // refreshes (about 14.3 ms each).
  EXPECT_EQ(m.now(), 59'000'000);       // 1 ms a look
  EXPECT_EQ(m.bios().tickCount(), 1u);  // the timer kept going meanwhile
  EXPECT_EQ(m.vga().refreshCount(), 4u);
}

TEST(Keyboard, CodesForCharacters) {
  struct Case {
    char c;
    std::uint16_t code;
  };
  // The scan code is the high byte and the character the low one, so n and N share 0x31.
  const Case cases[] = {{'m', 0x326D},       {'n', 0x316E}, {'N', 0x314E},
                        {'0', 0x0B30},       {'4', 0x0534}, {' ', key::kSpace},
                        {'\x1B', key::kEsc}, {'?', 0x353F}, {'z', 0x2C7A}};
  for (const Case& c : cases) EXPECT_EQ(key::forChar(c.c), c.code) << c.c;
}

}  // namespace
}  // namespace tar::platform
