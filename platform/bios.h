// The BIOS services the program uses: video (int 10h), keyboard (int 16h) and
// the data area (parallel port bases at 0040:0008/000A, ticks at 0040:006C).
#pragma once

#include <cstdint>

namespace tar::platform {

// Key codes as the BIOS returns them: scan code in the high byte, character
// code in the low byte (0 for extended keys).
namespace key {
inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kSpace = 0x3920;
inline constexpr std::uint16_t kTab = 0x0F09;
inline constexpr std::uint16_t kBackspace = 0x0E08;
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kF1 = 0x3B00;
inline constexpr std::uint16_t kF11 = 0x8500;
inline constexpr std::uint16_t kF12 = 0x8600;
// Fn for n in 1..12: F1..F10 are 0x3B00..0x4400, F11 and F12 came later.
constexpr std::uint16_t function(int n) {
  return static_cast<std::uint16_t>(n <= 10 ? kF1 + ((n - 1) << 8) : kF11 + ((n - 11) << 8));
}
static_assert(function(1) == kF1 && function(10) == 0x4400 && function(12) == kF12);
// The character code of a key code (0 for the extended keys).
constexpr std::uint8_t character(std::uint16_t code) { return static_cast<std::uint8_t>(code); }
// The code a PC keyboard gives for a printable character (with its scan code).
std::uint16_t forChar(char c);
}  // namespace key

// The BIOS data area at 0040:0000: where the parallel port bases stand.
namespace data_area {
inline constexpr std::uint16_t kSegment = 0x0040;
inline constexpr std::uint16_t kLpt1Base = 0x0008;
inline constexpr std::uint16_t kLpt2Base = 0x000A;
}  // namespace data_area

class Bios {
 public:
  static constexpr int kKeyBufferSize = 15;
  // The video modes (int 10h AH=00h) the machine has.
  static constexpr std::uint8_t kTextMode = 0x03;      // 80x25 text
  static constexpr std::uint8_t kGraphicsMode = 0x13;  // 320x200, 256 colours

  virtual ~Bios() = default;

  // ---- int 10h ----
  // AH=00h: kGraphicsMode or kTextMode. Loads the mode's default DAC colours;
  // the text mode clears the text screen and homes the cursor.
  virtual void setVideoMode(std::uint8_t mode) = 0;
  virtual std::uint8_t videoMode() const = 0;
  // AX=1017h: `count` DAC registers from `first`, three bytes each, into dest.
  virtual void readDacBlock(std::uint8_t first, std::uint16_t count, std::uint8_t* destination) = 0;
  // AH=06h, AL=0: blank the window rows top..bottom, columns left..right with
  // blanks of `attribute`. The cursor does not move.
  virtual void clearWindow(std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
                           std::uint8_t right, std::uint8_t attribute) = 0;

  // ---- int 16h ----
  // AH=01h: is a key waiting (it stays in the buffer)?
  virtual bool keyAvailable() = 0;
  // AH=00h: waits for a key and removes it from the buffer.
  virtual std::uint16_t readKey() = 0;
  // The host's side: put a key into the buffer (false when it is full).
  virtual bool pushKey(std::uint16_t code) = 0;
  virtual int keysWaiting() const = 0;

  // ---- data area ----
  // One poll of the low byte of the tick counter at 0040:006C (costs pollNs).
  virtual std::uint8_t pollTickLow() = 0;
  virtual std::uint32_t tickCount() const = 0;
};

}  // namespace tar::platform
