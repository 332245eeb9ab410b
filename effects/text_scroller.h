// The text scroller: lines of text at the bottom of the screen, drawn and
// colour-cycled from the timer tick (interrupt 1Ch), never from the main flow.
//
// Text format: lines of 1 to 32 characters, each ended by '/', the whole text
// ended by '$' after the last '/'. A blank draws nothing; 'A'..'Z' and the
// codes 0x5B..0x68 draw Font glyphs 0..39.
//
// Text outside that format is drawn safely: a code with no glyph draws
// nothing (like a blank), a glyph that would not fit wholly inside columns
// 0..319 is not drawn (so a line of 33 characters loses its last one, a longer
// line nothing at all), and a text that ends without '/' or '$' ends its line
// at the end of the text and wraps to the first line after it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/interrupts.h"
#include "resources/types.h"

namespace tar::display {
class Display;
}

namespace tar::effects {

inline constexpr int kTextTop = 188;  // first of the 11 text rows
inline constexpr int kTextRows = 11;
inline constexpr std::uint8_t kTickVector = 0x1C;
inline constexpr unsigned kBandBelow = 207;  // the band is entries 208..239
inline constexpr unsigned kBandLength = 32;
inline constexpr int kTicksPerCycle = 61;

struct TextScrollerState {
  std::uint16_t TextPosition = 0;  // first character of the next line
  std::uint8_t TextTickCount = 0;  // 0..60 between ticks
  std::uint8_t TextScrollerHooked = 0;
  platform::FarPtr SavedTickVector{};
};

class TextScroller {
 public:
  TextScroller(display::Display& display, const resources::Font& font,
               std::span<const std::uint8_t> text, TextScrollerState& state);
  // Puts the vector back if the handler is still hooked.
  ~TextScroller();
  TextScroller(const TextScroller&) = delete;
  TextScroller& operator=(const TextScroller&) = delete;

  // Saves the 1Ch vector and points it at TextScrollerTick. Called once.
  void InstallTextScroller();
  // Restores the saved vector; does nothing when not hooked.
  void RemoveTextScroller();
  // The tick handler. Never chains to the previous handler.
  void TextScrollerTick();
  // Draws the line at TextPosition into both pages and steps past it.
  void DrawTextLine();

  TextScrollerState& state() { return state_; }

 private:
  display::Display& display_;
  const resources::Font& font_;
  std::span<const std::uint8_t> text_;
  TextScrollerState& state_;
  platform::FarPtr handler_{};
  bool handlerPlaced_ = false;
};

}  // namespace tar::effects
