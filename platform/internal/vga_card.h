// The VGA card's registers, DAC and picture, behind the Vga view.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/internal/text_font.h"
#include "platform/machine_view.h"
#include "platform/vga.h"

namespace tar::platform {

class PortMap;
class TextConsole;

class VgaCard final : public Vga {
 public:
  // `window` is the 128 KB video window; `clock` the machine's time;
  // `warn` hears when the font cannot be read (at the first text picture).
  VgaCard(const std::uint8_t* window, const std::int64_t* clock, const TextConsole& text,
          std::filesystem::path fontFile, std::function<void(std::string_view)> warn);

  // ---- the port side ----
  // The VGA decodes 3C0h..3DFh; the registers below answer, the rest float.
  void claimPorts(PortMap& ports) const;
  void writePort(std::uint16_t port, std::uint8_t value);
  // The DAC's data port (the busiest port of all): the component at the
  // write index; the index steps on after blue.
  void writeDacData(std::uint8_t value) {
    dacWritten_[dacWriteIndex_] = 1;
    dac_[static_cast<std::size_t>(dacWriteIndex_) * 3 + dacWriteComponent_] = value & 0x3F;
    if (++dacWriteComponent_ == 3) {
      dacWriteComponent_ = 0;
      ++dacWriteIndex_;
    }
  }
  // The DAC's write index port, written before every entry.
  void writeDacIndex(std::uint8_t value) {
    dacWriteIndex_ = value;
    dacWriteComponent_ = 0;
    dacReading_ = false;
  }
  std::uint8_t readPort(std::uint16_t port);

  // ---- the BIOS side ----
  void setGraphicsMode();  // registers and DAC of mode 13h
  void setTextMode();      // registers and DAC of mode 3

  // ---- Vga ----
  std::uint16_t startAddress() const override;
  std::uint8_t miscOutput() const override { return misc_; }
  std::uint8_t graphicsRegister(std::uint8_t index) const override;
  const std::array<std::uint8_t, 768>& dac() const override { return dac_; }
  std::uint8_t status() const override;
  std::uint64_t refreshCount() const override { return refreshes_; }
  const Picture& picture() const override { return picture_; }
  const Picture& renderNow() const override;
  const TextFont& font() const override;

  // A refresh begins: the DAC entries written during the one that ends are
  // kept for the view, and the marks start again.
  void countRefresh() {
    ++refreshes_;
    dacWrittenLast_ = dacWritten_;
    dacWritten_.fill(0);
  }
  const std::array<std::uint8_t, 256>& dacWrittenLastRefresh() const { return dacWrittenLast_; }
  const std::array<std::uint8_t, 256>& dacWrittenThisRefresh() const { return dacWritten_; }
  std::uint8_t dacWriteIndex() const { return dacWriteIndex_; }
  std::uint8_t dacReadIndex() const { return dacReadIndex_; }
  // Whether the CRTC start address was written since the last take: the
  // program has flipped to the page it names.
  bool startAddressWritten() const { return startAddressWritten_; }
  void takeStartAddressWrite() { startAddressWritten_ = false; }
  std::uint64_t startAddressWrites() const { return startAddressWrites_; }
  // The video-window offset of the page the start address names (mode 13h).
  std::uint32_t shownPageOffset() const { return std::uint32_t{startAddress()} * 4; }

 private:
  void renderGraphics() const;
  void renderText() const;

  const std::uint8_t* window_;
  const std::int64_t* clock_;
  const TextConsole& text_;
  std::filesystem::path fontFile_;
  std::function<void(std::string_view)> warn_;
  mutable std::unique_ptr<TextFont> font_;  // read at the first text render or font()

  std::array<std::uint8_t, 768> dac_{};
  std::uint8_t dacWriteIndex_ = 0, dacWriteComponent_ = 0;
  std::uint8_t dacReadIndex_ = 0, dacReadComponent_ = 0;
  bool dacReading_ = false;
  std::array<std::uint8_t, 256> dacWritten_{}, dacWrittenLast_{};  // 1: a component written
  std::array<std::uint8_t, 32> crtc_{};
  std::uint8_t crtcIndex_ = 0;
  std::array<std::uint8_t, 16> graphics_{};
  std::uint8_t graphicsIndex_ = 0;
  std::array<std::uint8_t, 8> sequencer_{};
  std::uint8_t sequencerIndex_ = 0;
  std::uint8_t misc_ = 0x67;
  std::uint64_t refreshes_ = 0;
  bool startAddressWritten_ = false;
  std::uint64_t startAddressWrites_ = 0;
  mutable Picture picture_;
};

// The standard colours of the text modes: the EGA's 64 colours as 6-bit DAC
// values, and the mapping of the 16 attribute colours onto them.
std::array<std::uint8_t, 3> egaColour(int index);
inline constexpr std::array<std::uint8_t, 16> kAttributePalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// A 6-bit DAC value as an 8-bit component.
constexpr std::uint8_t expandDac(std::uint8_t v) { return dacTo8Bit(v); }

}  // namespace tar::platform
