// What the emulated PC's hardware holds, read at a refresh boundary for the
// panels and the exports: the DAC, the video window, the text screen, the
// VGA and timer registers, the BIOS counters and the sound devices.
//
// Reading a view spends no bus time, settles no flip and changes nothing:
// `Machine::view()` gathers values and spans into the machine's own storage,
// so a host that never asks pays nothing but the machine's per-refresh
// bookkeeping of DAC writes and samples. The spans stay valid while the
// machine lives, and show what it holds now: copy what must outlast the
// next step of the run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/sound_devices.h"
#include "platform/text_screen.h"

namespace tar::platform {

// The size of one page of mode 13h in the video window.
inline constexpr int kGraphicsWidth = 320;
inline constexpr int kGraphicsHeight = 200;
inline constexpr std::size_t kGraphicsPageBytes = std::size_t{kGraphicsWidth} * kGraphicsHeight;

struct MachineView {
  // ---- the refresh ----
  std::uint64_t refresh = 0;  // refreshes begun since power-on
  std::int64_t nowNs = 0;     // emulated time

  // ---- the DAC ----
  std::span<const std::uint8_t> dac;  // 256 entries of red, green, blue, 6-bit
  // Entries with a component written during the last whole refresh (the one
  // that ended as the current one began), 1 or 0 each.
  std::span<const std::uint8_t> dacWrittenLastRefresh;
  // Entries written since the current refresh began.
  std::span<const std::uint8_t> dacWrittenThisRefresh;
  std::uint8_t dacWriteIndex = 0;  // the entry the next data write goes to
  std::uint8_t dacReadIndex = 0;

  // ---- the video window and the registers ----
  std::span<const std::uint8_t> videoWindow;  // A0000h..BFFFFh
  std::uint16_t startAddress = 0;             // the CRTC's
  std::uint32_t shownOffset = 0;              // the window offset it names in mode 13h (x 4)
  std::uint8_t miscOutput = 0;
  std::uint8_t videoMode = 0;  // the BIOS's: 0x13 graphics, 0x03 text
  bool textMode = false;
  const TextScreen* text = nullptr;  // the 80x25 cells (read only)

  // ---- the timer and the BIOS ----
  std::uint32_t pitDivisor = 65536;  // channel 0's reload value
  std::uint8_t pitMode = 3;
  double pitRateHz = 0.0;           // 1,193,181 / divisor
  std::uint64_t irq0Count = 0;      // IRQ0s raised since power-on
  std::uint64_t userTickCount = 0;  // 1Ch calls by the BIOS's IRQ0 handler
  std::uint32_t biosTicks = 0;      // the tick count at 0040:006C

  // ---- the sound devices ----
  // Samples each device has received since power-on, and during the last
  // whole refresh (ParallelDac, SoundBlaster, Speaker).
  std::array<std::uint64_t, 3> samplesReceived{};
  std::array<std::uint64_t, 3> samplesLastRefresh{};
  // The device that received samples during the last refresh (the one with
  // most, when more than one did), and the rate it is fed at: one sample an
  // IRQ0, the timer's rate.
  std::optional<SoundDevice> soundDevice;
  double mixingRateHz = 0.0;
};

// A 6-bit DAC component as the 8-bit value the pictures show.
constexpr std::uint8_t dacTo8Bit(std::uint8_t v) {
  v &= 0x3F;
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The sync polarity bits of a miscellaneous output value (bit 6 horizontal,
// bit 7 vertical: set is negative), and the number of lines a monitor
// takes from them (0 for both positive, which names no size).
struct SyncPolarity {
  bool horizontalNegative = false;
  bool verticalNegative = false;
  int lines = 0;  // 400, 350, 480, or 0
};
constexpr SyncPolarity syncPolarity(std::uint8_t miscOutput) {
  const bool h = (miscOutput & 0x40) != 0;
  const bool v = (miscOutput & 0x80) != 0;
  return {h, v, h && !v ? 400 : !h && v ? 350 : h && v ? 480 : 0};
}

}  // namespace tar::platform
