// The I/O ports of the emulated PC by name, the values written to and read
// from them that more than one place needs, and the devices that answer them.
// Which device answers a given port is the machine's port map
// (`Machine::portDevice`), filled by the devices themselves as the machine is
// built.
#pragma once

#include <cstdint>

namespace tar::platform {

// The devices on the I/O bus. A port no device answers reads 0xFF (the bus
// floats) and loses what is written to it.
enum class PortDevice : std::uint8_t {
  None,
  InterruptController,  // the 8259 at 20h..21h
  Timer,                // the 8253/8254 at 40h..43h
  Speaker,              // the speaker gate at 61h
  SoundBlaster,         // the DSP at 220h..22Fh, while a card is in
  ParallelDac,          // a DAC on a parallel port's data register
  Vga,                  // the VGA at 3C0h..3DFh
};

namespace port {

// ---- the interrupt controller ----
inline constexpr std::uint16_t kPicCommand = 0x20;
inline constexpr std::uint16_t kPicMask = 0x21;
inline constexpr std::uint8_t kEndOfInterrupt = 0x20;  // written to kPicCommand

// ---- the timer ----
inline constexpr std::uint16_t kTimerChannel0 = 0x40;
inline constexpr std::uint16_t kTimerChannel2 = 0x42;
inline constexpr std::uint16_t kTimerControl = 0x43;
inline constexpr std::uint16_t kTimerPortCount = 4;  // channels 0..2 and the control word

// ---- the speaker gate (system control port B: bit 0 gates timer channel 2,
// bit 1 passes its output to the speaker) ----
inline constexpr std::uint16_t kSpeakerControl = 0x61;
inline constexpr std::uint8_t kSpeakerOn = 0x03;

// ---- the Sound Blaster's DSP ----
inline constexpr std::uint16_t kBlasterBase = 0x220;
inline constexpr std::uint16_t kBlasterPortCount = 16;
inline constexpr std::uint16_t kBlasterReset = kBlasterBase + 0x6;
inline constexpr std::uint16_t kBlasterReadData = kBlasterBase + 0xA;
inline constexpr std::uint16_t kBlasterWrite = kBlasterBase + 0xC;
inline constexpr std::uint16_t kBlasterReadStatus = kBlasterBase + 0xE;

// ---- the parallel ports' usual bases (the data register is at the base) ----
inline constexpr std::uint16_t kParallelPrimary = 0x378;
inline constexpr std::uint16_t kParallelSecondary = 0x278;
inline constexpr std::uint16_t kParallelMonochrome = 0x3BC;  // on a monochrome display card

// ---- the VGA ----
inline constexpr std::uint16_t kVgaFirst = 0x3C0;
inline constexpr std::uint16_t kVgaPortCount = 32;  // 3C0h..3DFh
inline constexpr std::uint16_t kMiscOutputWrite = 0x3C2;
inline constexpr std::uint16_t kSequencerIndex = 0x3C4;
inline constexpr std::uint16_t kSequencerData = 0x3C5;
inline constexpr std::uint16_t kDacReadIndex = 0x3C7;  // reads back the DAC state
inline constexpr std::uint16_t kDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kDacData = 0x3C9;
inline constexpr std::uint16_t kMiscOutputRead = 0x3CC;
inline constexpr std::uint16_t kGraphicsIndex = 0x3CE;
inline constexpr std::uint16_t kGraphicsData = 0x3CF;
inline constexpr std::uint16_t kCrtcIndex = 0x3D4;
inline constexpr std::uint16_t kCrtcData = 0x3D5;
inline constexpr std::uint16_t kInputStatus1 = 0x3DA;

// Input status 1 bits.
inline constexpr std::uint8_t kDisplayBlanked = 0x01;
inline constexpr std::uint8_t kVerticalRetrace = 0x08;

// CRTC registers: the start address.
inline constexpr std::uint8_t kStartHigh = 0x0C;
inline constexpr std::uint8_t kStartLow = 0x0D;

// Graphics controller register 6 (miscellaneous): bit 0 set for graphics,
// bits 2..3 the memory map.
inline constexpr std::uint8_t kGraphicsMisc = 6;

}  // namespace port
}  // namespace tar::platform
