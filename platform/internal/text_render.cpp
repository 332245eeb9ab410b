// The picture of the 80x25 text screen: 720x400 dots, 9x16 cells.
#include "platform/internal/text_console.h"
#include "platform/internal/vga_card.h"

namespace tar::platform {

const TextFont& VgaCard::font() const {
  if (!font_) font_ = std::make_unique<TextFont>(loadTextFont(fontFile_, warn_));
  return *font_;
}

void VgaCard::renderText() const {
  constexpr int kCellWidth = 9;
  constexpr int kWidth = kTextColumns * kCellWidth, kHeight = kTextRows * kGlyphHeight;
  const TextFont& glyphs = font();
  picture_.width = kWidth;
  picture_.height = kHeight;
  picture_.textMode = true;
  picture_.rgb.resize(std::size_t{kWidth} * kHeight * 3);
  // The 16 attribute colours through the EGA palette mapping into the DAC.
  std::array<std::array<std::uint8_t, 3>, 16> colours;
  for (std::size_t i = 0; i < 16; ++i) {
    const std::size_t entry = kAttributePalette[i];
    for (std::size_t k = 0; k < 3; ++k) colours[i][k] = expandDac(dac_[3 * entry + k]);
  }
  std::uint8_t* out = picture_.rgb.data();
  for (int row = 0; row < kTextRows; ++row) {
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int column = 0; column < kTextColumns; ++column) {
        const TextCell& cell = text_.cell(row, column);
        const std::uint8_t bits = glyphs.rows[std::size_t{cell.character} * kGlyphHeight + y];
        // The ninth dot repeats the eighth for the line-drawing range, so boxes join.
        const bool extend = cell.character >= 0xC0 && cell.character <= 0xDF;
        const auto& fg = colours[cell.attribute & 0x0F];
        const auto& bg = colours[cell.attribute >> 4];  // blink off: 16 backgrounds
        for (int x = 0; x < kCellWidth; ++x) {
          const bool on = x < 8 ? (bits & (0x80 >> x)) != 0 : extend && (bits & 0x01) != 0;
          const auto& c = on ? fg : bg;
          *out++ = c[0];
          *out++ = c[1];
          *out++ = c[2];
        }
      }
    }
  }
}

}  // namespace tar::platform
