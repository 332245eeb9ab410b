// The VGA registers through their ports, and the picture of a refresh in
// both modes: the page at the start address through the DAC, the text screen
// with its font.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host_hooks.h"
#include "platform/text_screen.h"
#include "quiet_machine.h"

namespace tar::platform {
namespace {

using testing::quietSettings;

std::array<std::uint8_t, 3> pixel(const Picture& p, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 3;
  return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

TEST(VgaPorts, RegistersThroughTheirPorts) {
  Machine m(quietSettings());
  m.recordPortWrites(true);
  // DAC: index, then red, green, blue; the index steps on after blue.
  m.out(0x3C8, 254);
  for (std::uint8_t v : {1, 2, 3, 4, 5, 0x46}) m.out(0x3C9, v);
  EXPECT_EQ(m.vga().dac()[254 * 3], 1);
  EXPECT_EQ(m.vga().dac()[255 * 3 + 2], 0x06);  // 6 bits kept
  m.out(0x3C7, 255);
  EXPECT_EQ(m.in(0x3C9), 4);
  EXPECT_EQ(m.in(0x3C9), 5);
  // CRTC start address and graphics controller register 6, as 16-bit writes.
  m.outw(0x3D4, 0x3E0C);
  m.outw(0x3D4, 0xD00D);
  m.outw(0x3CE, 0x0106);
  EXPECT_EQ(m.vga().startAddress(), 0x3ED0);
  EXPECT_EQ(m.vga().graphicsRegister(6), 0x01);
  m.out(0x3C2, 0x33);
  EXPECT_EQ(m.in(0x3CC), 0x33);
  EXPECT_EQ(m.vga().miscOutput(), 0x33);
  // Each access is one bus time; the record holds each write once, words as words.
  EXPECT_EQ(m.now(), 15 * 1000);
  const auto& w = m.portWrites();
  ASSERT_EQ(w.size(), 12u);
  EXPECT_EQ(w[9].port, 0x3D4);
  EXPECT_EQ(w[9].value, 0xD00D);
  EXPECT_TRUE(w[9].word);
  EXPECT_EQ(w[9].time, 11'000);
  EXPECT_FALSE(w[0].word);
  m.clearPortWrites();
  m.recordPortWrites(false);
  m.out(0x3C8, 0);
  EXPECT_TRUE(m.portWrites().empty());
  EXPECT_EQ(m.in(0x2F8), 0xFF);  // nothing answers there
}

TEST(VgaPicture, GraphicsPageAtTheStartAddressThroughTheDac) {
  Machine m(quietSettings());
  m.bios().setVideoMode(0x13);
  m.outw(0x3CE, 0x0106);
  auto window = m.videoWindow();
  // Page 1 (start 0x3ED0, offset 64320) runs past the window's end and wraps.
  const std::size_t page1 = 64320;
  window[page1] = 1;
  window[page1 + 319] = 2;
  window[(page1 + 199 * 320) % Machine::kVideoWindowSize] = 3;  // wrapped to the start
  const std::uint8_t dac[] = {0, 0, 0, 63, 0, 1, 0, 32, 0, 0, 0, 2};
  m.out(0x3C8, 0);
  for (std::uint8_t v : dac) m.out(0x3C9, v);
  m.outw(0x3D4, 0x3E0C);
  m.outw(0x3D4, 0xD00D);
  const Picture& p = m.vga().renderNow();
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 200);
  EXPECT_FALSE(p.textMode);
  EXPECT_EQ(&p, &m.vga().picture());
  using C = std::array<std::uint8_t, 3>;
  EXPECT_EQ(pixel(p, 0, 0), (C{255, 0, 4}));  // 6 bits to 8: (v << 2) | (v >> 4)
  EXPECT_EQ(pixel(p, 319, 0), (C{0, 130, 0}));
  EXPECT_EQ(pixel(p, 0, 199), (C{0, 0, 8}));
  EXPECT_EQ(pixel(p, 1, 0), (C{0, 0, 0}));
  EXPECT_EQ(p.miscOutput, 0x63);
}

TEST(VgaPicture, ModeSetsClearAndLoadColours) {
  Machine m(quietSettings());
  auto window = m.videoWindow();
  window[0] = window[65535] = window[65536] = 7;
  m.bios().setVideoMode(0x13);
  EXPECT_EQ(window[0], 0);
  EXPECT_EQ(window[65535], 0);
  EXPECT_EQ(window[65536], 7);                // only the first 64 KB
  EXPECT_EQ(m.memory()[0xA0000 + 65536], 7);  // the window is the memory at A0000h
  m.dos().printString("gone$");
  m.bios().setVideoMode(0x03);
  EXPECT_EQ(m.textScreen().rowText(0), "");
  EXPECT_EQ(m.textScreen().cursorRow(), 0);
  // The text colours: the EGA's 64 in DAC entries 0..63.
  std::uint8_t colours[64 * 3];
  m.bios().readDacBlock(0, 64, colours);
  struct Entry {
    int index;
    std::uint8_t r, g, b;
  };
  const Entry entries[] = {{0, 0, 0, 0},      {1, 0, 0, 42},      {7, 42, 42, 42},
                           {0x14, 42, 21, 0}, {0x38, 21, 21, 21}, {0x3E, 63, 63, 21},
                           {0x3F, 63, 63, 63}};
  for (const Entry& e : entries) {
    EXPECT_EQ(colours[e.index * 3], e.r) << e.index;
    EXPECT_EQ(colours[e.index * 3 + 1], e.g) << e.index;
    EXPECT_EQ(colours[e.index * 3 + 2], e.b) << e.index;
  }
}

class TextPicture : public ::testing::TestWithParam<bool> {
 protected:
  static MachineSettings settingsFor(bool builtInFont) {
    MachineSettings s = quietSettings();
    if (builtInFont) s.fontFile = "/nonexistent/font.psf.gz";
    return s;
  }
};

// The built-in font stands in for one that cannot be read, and the machine
// tells the host so once, naming the file, for the host to print.
TEST_P(TextPicture, BoxDrawingJoinsAndColoursComeFromTheDac) {
  struct Warnings final : HostHooks {
    std::vector<std::string> heard;
    void onWarning(std::string_view text) override { heard.emplace_back(text); }
  } warnings;
  Machine m(settingsFor(GetParam()));
  m.setHostHooks(&warnings);
  TextScreen& t = m.textScreen();
  m.bios().clearWindow(0, 0, 24, 79, 0x07);
  t.setCell(5, 10, {0xCD, 0x1E});  // double horizontal, yellow on blue
  t.setCell(5, 11, {0xCD, 0x1E});
  t.setCell(6, 10, {'A', 0x1E});
  const Picture& p = m.vga().renderNow();
  ASSERT_EQ(p.width, 720);
  ASSERT_EQ(p.height, 400);
  EXPECT_TRUE(p.textMode);
  using C = std::array<std::uint8_t, 3>;
  const C yellow{255, 255, 85}, blue{0, 0, 170};
  // The ninth column of a line-drawing cell repeats the eighth: each lit row of
  // the glyph runs on through both cells without a gap.
  int litRows = 0;
  for (int y = 0; y < 16; ++y) {
    const int py = 5 * 16 + y;
    const bool lit = pixel(p, 10 * 9 + 7, py) == yellow;
    litRows += lit;
    for (int x = 10 * 9; x < 12 * 9; ++x) {
      if (lit) {
        EXPECT_EQ(pixel(p, x, py), yellow) << x << "," << py;
      }
    }
  }
  EXPECT_EQ(litRows, 2);
  // Letters keep their ninth column blank.
  for (int y = 0; y < 16; ++y) EXPECT_EQ(pixel(p, 10 * 9 + 8, 6 * 16 + y), blue);
  // Fading DAC entries 0..63 fades the text: attribute 0x0E is DAC entry 0x3E.
  m.out(0x3C8, 0x3E);
  for (std::uint8_t v : {10, 20, 30}) m.out(0x3C9, v);
  const Picture& faded = m.vga().renderNow();
  int fadedRows = 0;
  for (int y = 0; y < 16; ++y) fadedRows += pixel(faded, 10 * 9 + 7, 5 * 16 + y) == C{40, 81, 121};
  EXPECT_EQ(fadedRows, 2);
  if (GetParam()) {
    ASSERT_EQ(warnings.heard.size(), 1u);
    EXPECT_EQ(warnings.heard[0],
              "the console font /nonexistent/font.psf.gz cannot be opened; the text screen uses a "
              "plain built-in font");
  } else {
    EXPECT_TRUE(warnings.heard.empty());
  }
  m.setHostHooks(nullptr);
}

// The font the hosts read is the one the text screen is drawn with, read
// once whichever asks first (a font that cannot be read is told once).
TEST_P(TextPicture, TheFontGivenIsTheOneDrawn) {
  struct Warnings final : HostHooks {
    int heard = 0;
    void onWarning(std::string_view) override { ++heard; }
  } warnings;
  Machine m(settingsFor(GetParam()));
  m.setHostHooks(&warnings);
  const TextFont& font = m.vga().font();
  m.bios().clearWindow(0, 0, 24, 79, 0x07);
  for (int c = 0; c < 8; ++c)
    m.textScreen().setCell(3, c, {static_cast<std::uint8_t>("Ag#\xB1\xDB{x~"[c]), 0x0F});
  const Picture& p = m.vga().renderNow();
  using C = std::array<std::uint8_t, 3>;
  const C white{255, 255, 255};
  int lit = 0;
  for (int c = 0; c < 8; ++c) {
    const std::uint8_t ch = m.textScreen().cell(3, c).character;
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        const bool on = (font.rows[std::size_t{ch} * kGlyphHeight + y] & (0x80 >> x)) != 0;
        lit += on;
        EXPECT_EQ(pixel(p, c * 9 + x, 3 * 16 + y) == white, on) << int(ch) << " " << x << "," << y;
      }
    }
  }
  EXPECT_GT(lit, 100);
  EXPECT_EQ(&m.vga().font(), &font);
  EXPECT_EQ(warnings.heard, GetParam() ? 1 : 0);
  m.setHostHooks(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextPicture, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "BuiltIn" : "ConsoleFont"; });

TEST(TextPowerOn, PromptIsDrawn) {
  Machine m(quietSettings());
  const Picture& p = m.vga().renderNow();
  int lit = 0, litBelow = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 12 * 9; ++x) lit += pixel(p, x, y)[0] != 0;
    for (int x = 0; x < 720; ++x) litBelow += pixel(p, x, 16 + y)[0] != 0;
  }
  EXPECT_GT(lit, 100);
  EXPECT_EQ(litBelow, 0);
}

}  // namespace
}  // namespace tar::platform

namespace tar::platform {
namespace {

// A page flip is told once the program goes on: the CRTC start-address writes
// and the DAC writes behind them leave it pending; any other step (a port,
// a polling loop, a BIOS or DOS call) tells it first, with the page the start
// address names and the DAC as the flip left it.
TEST(VgaFlips, ToldOnceTheProgramGoesOnWithThePageAndTheDacAsLeft) {
  struct Probe final : HostHooks {
    struct Told {
      std::uint64_t count;
      std::uint32_t pageOffset;
      std::uint8_t bandRed;
    };
    std::vector<Told> told;
    int startWrites = 0;
    void onStartAddressWritten(Machine&) override { ++startWrites; }
    void onFlip(Machine& m, std::uint32_t pageOffset) override {
      told.push_back({m.flipCount(), pageOffset, m.vga().dac()[3 * 207]});
    }
    void onConsoleOutput(std::string_view) override {}
  };
  struct Case {
    const char* next;
    void (*step)(Machine&);
  } cases[] = {
      {"a status read", [](Machine& m) { m.in(0x3DA); }},
      {"a polling loop", [](Machine& m) { m.readUntil(0x3DA, 0x08, 0x08); }},
      {"another port", [](Machine& m) { m.out(0x3C2, 0x63); }},
      {"a BIOS call", [](Machine& m) { m.bios().keyAvailable(); }},
      {"a DOS call", [](Machine& m) { m.dos().extendedError(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    Machine m(testing::quietSettings());
    Probe probe;
    m.setHostHooks(&probe);
    m.outw(0x3D4, 0x3E0C);  // start address 0x3ED0: the page at 64320
    m.outw(0x3D4, 0xD00D);
    m.out(0x3C8, 207);  // the band behind the flip
    for (std::uint8_t v : {21, 22, 23}) m.out(0x3C9, v);
    EXPECT_EQ(probe.startWrites, 2);
    EXPECT_TRUE(probe.told.empty());
    EXPECT_EQ(m.flipCount(), 1u);  // counted already
    c.step(m);
    ASSERT_EQ(probe.told.size(), 1u);
    EXPECT_EQ(probe.told[0].count, 1u);
    EXPECT_EQ(probe.told[0].pageOffset, 64320u);
    EXPECT_EQ(probe.told[0].bandRed, 21);
    c.step(m);  // told once only
    EXPECT_EQ(probe.told.size(), 1u);
    EXPECT_EQ(m.flipCount(), 1u);
  }
}

}  // namespace
}  // namespace tar::platform
