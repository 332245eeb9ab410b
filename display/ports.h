// The VGA ports and values the display writes and reads.
#pragma once

#include <cstdint>

namespace tar::display::port {

inline constexpr std::uint16_t kDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kDacData = 0x3C9;
inline constexpr std::uint16_t kGraphicsIndex = 0x3CE;
inline constexpr std::uint16_t kCrtcIndex = 0x3D4;
inline constexpr std::uint16_t kInputStatus1 = 0x3DA;

// Input status 1 bits.
inline constexpr std::uint8_t kDisplayBlanked = 0x01;
inline constexpr std::uint8_t kVerticalRetrace = 0x08;

// CRTC start address registers.
inline constexpr std::uint8_t kStartHigh = 0x0C;
inline constexpr std::uint8_t kStartLow = 0x0D;

// Graphics controller register 6 = 0x01: graphics, memory map A0000h..BFFFFh.
inline constexpr std::uint16_t kMiscGraphics128K = 0x0106;

inline constexpr std::uint8_t kModeGraphics = 0x13;
inline constexpr std::uint8_t kModeText = 0x03;

}  // namespace tar::display::port
