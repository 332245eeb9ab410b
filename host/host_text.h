// Text the window draws of its own (the overlay, the panels), in the
// machine's 8x16 console font (platform::Vga::font()): one character a byte
// of code page 437, as the text screen has them (ASCII is its first half),
// each dot a square of `scale` pixels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/canvas.h"
#include "platform/text_font.h"

namespace tar::host {

class HostText {
 public:
  // `font` is not owned, and outlives this.
  explicit HostText(const platform::TextFont& font) : font_(&font) {}

  // Draws `text` with its top left corner at (x, y) in `ink`, and fills
  // each character's cell with `paper` when one is given; what falls
  // outside the canvas is left out. Gives the x just after the text.
  int draw(Canvas& canvas, int x, int y, std::string_view text, Rgba ink, int scale = 1,
           std::optional<Rgba> paper = std::nullopt) const;

  static constexpr int cellWidth(int scale = 1) { return platform::kGlyphWidth * scale; }
  static constexpr int lineHeight(int scale = 1) { return platform::kGlyphHeight * scale; }
  static int widthOf(std::string_view text, int scale = 1) {
    return static_cast<int>(text.size()) * cellWidth(scale);
  }

 private:
  const platform::TextFont* font_;
};

// `text` cut or padded with spaces to `columns` characters.
std::string fitted(std::string_view text, std::size_t columns);

}  // namespace tar::host
