/*
 * Emulates the VGA as banks of registers and a palette. Port writes store values through index
 * registers, and renderNow turns the current state into a picture, taking pixels from the video
 * window in graphics mode and cells from the console in text mode. The two mode setters load the
 * defaults, and the constructor starts in text mode. The window and the clock are read through
 * pointers at each use, so both must stay valid as long as the card is used.
 */
#include "platform/internal/vga_card.h"

#include "platform/internal/display_timing.h"
#include "platform/internal/port_map.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace tar::platform {

using port::kGraphicsMisc;
using port::kStartHigh;
using port::kStartLow;

// Each component is 21 * (2 * high + low), so 0, 21, 42 or 63. Colour 20 (binary 010100) has red's
// high and green's low bit set and gives {42, 21, 0}, a brown.
std::array<std::uint8_t, 3> egaColour(int i) {
  // Bits 2, 1, 0: red, green, blue at two thirds; bits 5, 4, 3: at one third.
  auto level = [i](int high, int low) {
    return static_cast<std::uint8_t>(21 * (2 * ((i >> high) & 1) + ((i >> low) & 1)));
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

VgaCard::VgaCard(const std::uint8_t* window, const std::int64_t* clock, const TextConsole& text,
                 std::filesystem::path fontFile, std::function<void(std::string_view)> warn)
    : window_(window),
      clock_(clock),
      text_(text),
      fontFile_(std::move(fontFile)),
      warn_(std::move(warn)) {
  setTextMode();
}

void VgaCard::setGraphicsMode() {
  dacWritten_.fill(1);  // the BIOS loads every entry
  misc_ = 0x63;
  graphics_.fill(0);
  graphics_[5] = 0x40;
  // Bit 0 is set here and clear in setTextMode's 0x0E; renderNow chooses the renderer by it.
  graphics_[kGraphicsMisc] = 0x05;
  graphics_[7] = 0x0F;
  graphics_[8] = 0xFF;
  // This also puts the start address back to 0, without counting as a start address write.
  crtc_.fill(0);
  // The default colours: the 16 text colours, a grey ramp, then black.
  dac_.fill(0);
  // Graphics pixels index the DAC directly, so text colour i is placed at entry i. In text mode
  // the colours stay at entry kAttributePalette[i], where renderText looks them up.
  for (int i = 0; i < 16; ++i) {
    const auto c = egaColour(kAttributePalette[static_cast<std::size_t>(i)]);
    for (int k = 0; k < 3; ++k)
      dac_[static_cast<std::size_t>(3 * i + k)] = c[static_cast<std::size_t>(k)];
  }
  constexpr std::array<std::uint8_t, 16> kGreys = {0,  5,  8,  11, 14, 17, 20, 24,
                                                   28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 3; ++k)
      dac_[static_cast<std::size_t>(3 * (16 + i) + k)] = kGreys[static_cast<std::size_t>(i)];
  }
}

void VgaCard::setTextMode() {
  dacWritten_.fill(1);
  misc_ = 0x67;
  graphics_.fill(0);
  graphics_[5] = 0x10;
  graphics_[kGraphicsMisc] = 0x0E;
  graphics_[7] = 0x00;
  graphics_[8] = 0xFF;
  crtc_.fill(0);
  // Entries from 64 up keep their old values.
  for (int i = 0; i < 64; ++i) {
    const auto c = egaColour(i);
    for (int k = 0; k < 3; ++k)
      dac_[static_cast<std::size_t>(3 * i + k)] = c[static_cast<std::size_t>(k)];
  }
}

void VgaCard::claimPorts(PortMap& ports) const {
  ports.claim(PortDevice::Vga, port::kVgaFirst, port::kVgaPortCount);
}

void VgaCard::writePort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case port::kMiscOutputWrite:
      misc_ = value;
      break;
    case port::kSequencerIndex:
      sequencerIndex_ = value;
      break;
    case port::kSequencerData:
      // The index is stored as written and reduced only here, so the index port reads back the
      // full byte while an index past the bank wraps round.
      sequencer_[sequencerIndex_ % sequencer_.size()] = value;
      break;
    case port::kDacReadIndex:
      dacReadIndex_ = value;
      // A new index starts at red again, even if the last entry was only partly read.
      dacReadComponent_ = 0;
      dacReading_ = true;
      break;
    case port::kDacWriteIndex:
      writeDacIndex(value);
      break;
    case port::kDacData:
      writeDacData(value);
      break;
    case port::kGraphicsIndex:
      graphicsIndex_ = value;
      break;
    case port::kGraphicsData:
      graphics_[graphicsIndex_ % graphics_.size()] = value;
      break;
    case port::kCrtcIndex:
      crtcIndex_ = value;
      break;
    case port::kCrtcData:
      crtc_[crtcIndex_ % crtc_.size()] = value;
      if (crtcIndex_ == kStartHigh || crtcIndex_ == kStartLow) {
        startAddressWritten_ = true;
        // Both halves count, so setting the high and the low byte adds 2.
        ++startAddressWrites_;
      }
      break;
    default:
      break;
  }
}

std::uint8_t VgaCard::readPort(std::uint16_t port) {
  switch (port) {
    case port::kInputStatus1:
      return status();
    case port::kSequencerIndex:
      return sequencerIndex_;
    case port::kSequencerData:
      return sequencer_[sequencerIndex_ % sequencer_.size()];
    case port::kDacReadIndex:
      // This port reads back the DAC's state, not the index written to it.
      return dacReading_ ? 0x03 : 0x00;
    case port::kDacWriteIndex:
      return dacWriteIndex_;
    case port::kDacData: {
      const std::uint8_t v = dac_[static_cast<std::size_t>(dacReadIndex_) * 3 + dacReadComponent_];
      // Three reads give red, green and blue, then the next entry follows without a new index.
      if (++dacReadComponent_ == 3) {
        dacReadComponent_ = 0;
        ++dacReadIndex_;
      }
      return v;
    }
    case port::kMiscOutputRead:
      return misc_;
    case port::kGraphicsIndex:
      return graphicsIndex_;
    case port::kGraphicsData:
      return graphics_[graphicsIndex_ % graphics_.size()];
    case port::kCrtcIndex:
      return crtcIndex_;
    case port::kCrtcData:
      return crtc_[crtcIndex_ % crtc_.size()];
    default:
      return 0xFF;
  }
}

std::uint16_t VgaCard::startAddress() const {
  return static_cast<std::uint16_t>(crtc_[kStartHigh] << 8 | crtc_[kStartLow]);
}

std::uint8_t VgaCard::graphicsRegister(std::uint8_t index) const {
  return graphics_[index % graphics_.size()];
}

std::uint8_t VgaCard::status() const { return timing::statusAt(*clock_); }

// Returns the card's own picture_, which the next call overwrites, so a caller that keeps a
// picture must copy it.
const Picture& VgaCard::renderNow() const {
  // Graphics controller register 6, bit 0: graphics (not alphanumeric) mode.
  if (graphics_[kGraphicsMisc] & 0x01) {
    renderGraphics();
  } else {
    renderText();
  }
  picture_.miscOutput = misc_;
  return picture_;
}

void VgaCard::renderGraphics() const {
  constexpr int kWidth = 320, kHeight = 200;
  picture_.width = kWidth;
  picture_.height = kHeight;
  picture_.textMode = false;
  picture_.rgb.resize(std::size_t{kWidth} * kHeight * 3);
  std::array<std::array<std::uint8_t, 3>, 256> colours;
  for (std::size_t i = 0; i < 256; ++i) {
    for (std::size_t k = 0; k < 3; ++k) colours[i][k] = expandDac(dac_[3 * i + k]);
  }
  // The start address counts steps of four pixels: 0x3E80 (16000) starts at byte 64000, just past
  // a first 320x200 screen.
  const std::size_t start = std::size_t{startAddress()} * 4;
  std::uint8_t* out = picture_.rgb.data();
  for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
    // A picture running past the window's end goes on from its beginning.
    const auto& c = colours[window_[(start + i) % Machine::kVideoWindowSize]];
    *out++ = c[0];
    *out++ = c[1];
    *out++ = c[2];
  }
}

}  // namespace tar::platform
