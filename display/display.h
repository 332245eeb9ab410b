// The VGA screen of the show: the 320x200x256 mode, the two pages in video
// memory and their flipping, the blanking waits, and the palette engine.
#pragma once

#include <array>
#include <cstdint>

namespace tar::platform {
class Machine;
}

namespace tar::display {

// 256 entries of red, green, blue, 6-bit values, entry 0 first.
using Palette = std::array<std::uint8_t, 768>;

inline constexpr int kPageWidth = 320;
inline constexpr int kPageHeight = 200;
inline constexpr int kPageBytes = kPageWidth * kPageHeight;
// Window offsets and CRTC start addresses of the two pages.
inline constexpr std::uint32_t kPageOffset[2] = {0, 64320};
inline constexpr std::uint16_t kPageStartAddress[2] = {0x0000, 0x3ED0};
// The scene rectangle the box scenes restore every frame (inclusive bounds).
inline constexpr int kSceneLeft = 74, kSceneRight = 259, kSceneTop = 20, kSceneBottom = 179;

// The display's shared variables.
struct DisplayState {
  Palette CurrentPalette{};
  Palette TargetPalette{};
  Palette SavedPalette{};
  std::uint8_t TextCycleEnable = 1;
  std::uint8_t DrawPageIndex = 0;
  // The decoded logo, 64,000 bytes in conventional memory (set at start-up).
  std::uint8_t* BackgroundBuffer = nullptr;
  // RotateTextBand's holding place.
  std::array<std::uint8_t, 3> RotateHold{};
};

class Display {
 public:
  Display(platform::Machine& machine, DisplayState& state);

  platform::Machine& machine() { return machine_; }
  DisplayState& state() { return state_; }

  // The page drawing goes to, resolved through DrawPageIndex now.
  std::uint8_t* DrawPage();
  std::uint8_t* Page(int index);

  // ---- video pages ----
  void EnterGraphicsMode();
  void LeaveGraphicsMode();
  void ClearDrawPage();
  void CopyBackgroundToDrawPage();
  void RestoreSceneRect();
  void FlipPages();
  void WaitRetrace();
  void WaitBlank();

  // ---- palette engine ----
  void WritePalette();
  void CopyTargetRange(unsigned first, unsigned count);
  void BlackPalette();
  void GreyRamp();
  void ReadTextColours();
  void RotateTextBand(unsigned below, unsigned length);
  void WriteTextBand();
  void FadeToBlack();
  void FlashToWhite();
  void FlashBack();
  void FadeTargetStep();
  void FadeIn();
  void FadeInStep();

 private:
  void WriteDacEntry(unsigned entry);

  platform::Machine& machine_;
  DisplayState& state_;
};

}  // namespace tar::display
