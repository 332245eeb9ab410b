// The emulated VGA card: registers, DAC, display timing, and the picture each
// refresh shows.
//
// Ports (named in platform/ports.h): the DAC's write index and data (and its
// read index), the graphics controller, the CRTC (the start address), the
// miscellaneous output and input status 1.
//
// Timing of modes 13h and 3: 449 lines of 800 dots at 25.175 MHz, 70.086
// refreshes a second. Lines 0..399 show the picture (dots 0..639 of each line
// active, the rest horizontal blanking); lines 400..448 are vertical blanking,
// with the vertical retrace on lines 412 and 413. Input status 1: bit 0 set
// while the display is blanked (horizontal or vertical), bit 3 during the
// vertical retrace.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/refresh_rate.h"
#include "platform/text_font.h"

namespace tar::platform {

// What one refresh of the display shows, as RGB pixels.
struct Picture {
  int width = 0;                  // 320 in mode 13h, 720 in text mode
  int height = 0;                 // 200 in mode 13h, 400 in text mode
  std::vector<std::uint8_t> rgb;  // width * height * 3, 8-bit components
  std::uint8_t miscOutput = 0;    // the miscellaneous output register at the time
  bool textMode = false;
};

class Vga {
 public:
  virtual ~Vga() = default;

  virtual std::uint16_t startAddress() const = 0;
  virtual std::uint8_t miscOutput() const = 0;
  virtual std::uint8_t graphicsRegister(std::uint8_t index) const = 0;
  // The DAC: 256 entries of red, green, blue, 6-bit values.
  virtual const std::array<std::uint8_t, 768>& dac() const = 0;
  // The status input 1 would read at the current time (no bus time spent).
  virtual std::uint8_t status() const = 0;
  // Number of refreshes begun since power-on.
  virtual std::uint64_t refreshCount() const = 0;
  // The picture last rendered by renderNow (empty before the first render).
  // Nothing is rendered unless asked: a host that wants the picture of a
  // refresh calls renderNow from HostHooks::onRefresh.
  virtual const Picture& picture() const = 0;
  // Renders the picture the display shows now (kept until the next render).
  virtual const Picture& renderNow() const = 0;
  // The font of the text screen (the settings' console font, or the plain
  // built-in one when that cannot be read), read at the first text picture
  // or the first call; no bus time spent.
  virtual const TextFont& font() const = 0;
};

}  // namespace tar::platform
