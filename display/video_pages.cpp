// The mode switches, the page fills and copies, and the page flip.
#include <cstring>

#include "display/display.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace tar::display {

namespace port = platform::port;
using platform::Bios;

namespace {
// Graphics controller register 6 = 0x01, written as one word: graphics, the
// memory map A0000h..BFFFFh.
constexpr std::uint16_t kMiscGraphics128K = 0x01 << 8 | port::kGraphicsMisc;
}  // namespace

void Display::EnterGraphicsMode() {
  machine_.bios().setVideoMode(Bios::kGraphicsMode);
  machine_.outw(port::kGraphicsIndex, kMiscGraphics128K);
}

void Display::LeaveGraphicsMode() { machine_.bios().setVideoMode(Bios::kTextMode); }

void Display::ClearDrawPage() { std::memset(DrawPage(), 0, kPageBytes); }

void Display::CopyBackgroundToDrawPage() {
  std::memcpy(DrawPage(), state_.BackgroundBuffer, kPageBytes);
}

void Display::RestoreSceneRect() {
  std::uint8_t* page = DrawPage();
  const std::uint8_t* background = state_.BackgroundBuffer;
  constexpr int kRowBytes = kSceneRight - kSceneLeft + 1;
  for (int y = kSceneTop; y <= kSceneBottom; ++y) {
    const int at = y * kPageWidth + kSceneLeft;
    std::memcpy(page + at, background + at, kRowBytes);
  }
}

void Display::FlipPages() {
  const std::uint8_t drawn = state_.DrawPageIndex;
  state_.DrawPageIndex = drawn ^ 1;
  WaitBlank();
  const std::uint16_t start = kPageStartAddress[drawn];
  machine_.outw(port::kCrtcIndex, static_cast<std::uint16_t>(port::kStartHigh | (start & 0xFF00)));
  machine_.outw(port::kCrtcIndex, static_cast<std::uint16_t>(port::kStartLow | (start << 8)));
  // The machine tells the host of the flip once the show goes on.
  if (state_.TextCycleEnable != 0) WriteTextBand();
}

}  // namespace tar::display
