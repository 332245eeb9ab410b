/*
 * Shows lines of text from the timer interrupt: one tick per cycle draws the next line into both
 * pages, and others turn the colour band in the display's palette buffer. A turn reaches the
 * screen only with a later palette or band write, such as the one in FlipPages. Installing saves
 * the vector that removal puts back.
 */
#include "effects/text_scroller.h"

#include <cstring>

#include "display/display.h"
#include "formats/charset.h"
#include "platform/machine.h"

namespace tar::effects {

namespace {
// The codes the text encoder writes.
constexpr std::uint8_t kLineEnd = formats::charset::kLineEnd;
constexpr std::uint8_t kTextEnd = formats::charset::kTextEnd;
constexpr std::uint8_t kBlank = formats::charset::kBlankCode;
constexpr std::uint8_t kFirstGlyphCode = formats::charset::kFirstGlyphCode;
constexpr std::uint8_t kLastGlyphCode = kFirstGlyphCode + resources::Font::kGlyphs - 1;
constexpr int kCharacterPitch = 10;
}  // namespace

TextScroller::TextScroller(display::Display& display, const resources::Font& font,
                           std::span<const std::uint8_t> text, TextScrollerState& state)
    : display_(display), font_(font), text_(text), state_(state) {}

// The installed handler captures this object, so the vector must not lead to it once the object is
// gone.
TextScroller::~TextScroller() { RemoveTextScroller(); }

void TextScroller::InstallTextScroller() {
  auto& interrupts = display_.machine().interrupts();
  if (!handlerPlaced_) {
    handler_ = interrupts.install([this] { TextScrollerTick(); });
    handlerPlaced_ = true;
  }
  // No tick may arrive between saving the old vector and setting the new one.
  interrupts.disable();
  state_.SavedTickVector = interrupts.vector(kTickVector);
  interrupts.setVector(kTickVector, handler_);
  state_.TextScrollerHooked = 1;
  interrupts.enable();
}

void TextScroller::RemoveTextScroller() {
  if (!state_.TextScrollerHooked) return;
  state_.TextScrollerHooked = 0;
  auto& interrupts = display_.machine().interrupts();
  interrupts.disable();
  interrupts.setVector(kTickVector, state_.SavedTickVector);
  interrupts.enable();
}

void TextScroller::TextScrollerTick() {
  // FlashToWhite takes this from 1 to 0, which holds both the band and the count still until
  // FlashBack has finished.
  if (display_.state().TextCycleEnable == 0) return;
  if (state_.TextTickCount == 2) DrawTextLine();
  const std::uint8_t count = ++state_.TextTickCount;
  // Counts 1 to 18 and 48 to 61 turn the band: 32 turns for 32 entries, so a full cycle restores
  // the colour order it began with.
  if (count >= 19 && count <= 47) return;
  if (count > 60) state_.TextTickCount = 0;
  display_.RotateTextBand(kBandBelow, kBandLength);
}

void TextScroller::DrawTextLine() {
  using display::kPageWidth;
  std::uint8_t* pages[2] = {display_.Page(0), display_.Page(1)};
  for (std::uint8_t* page : pages) {
    std::memset(page + kTextTop * kPageWidth, 0, kTextRows * kPageWidth);
  }
  const std::size_t size = text_.size();
  if (size == 0) return;

  std::size_t position = state_.TextPosition;
  if (position >= size) position = 0;
  // The first character is never taken for the line's end.
  std::size_t end = position + 1;
  while (end < size && text_[end] != kLineEnd) ++end;
  const std::size_t length = end - position;
  // Roughly centres the line: 20 characters give 13 >> 1 = 6, so x0 is 54. Lengths above 33 wrap
  // in the cast: 34 gives 255, x0 becomes 1143 and the loop stops before its first glyph.
  const int x0 = (static_cast<std::uint8_t>(33 - length) >> 1) * 9;

  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t x = static_cast<std::size_t>(x0) + kCharacterPitch * i;
    if (x + resources::Font::kWidth > static_cast<std::size_t>(kPageWidth)) break;
    const std::uint8_t code = text_[position + i];
    if (code == kBlank || code < kFirstGlyphCode || code > kLastGlyphCode) continue;
    const std::uint8_t* glyph =
        font_.bytes.data() + (code - kFirstGlyphCode) * resources::Font::kGlyphBytes;
    for (int line = 0; line < resources::Font::kHeight; ++line) {
      for (std::uint8_t* page : pages) {
        std::memcpy(page + (kTextTop + line) * kPageWidth + x,
                    glyph + line * resources::Font::kWidth, resources::Font::kWidth);
      }
    }
  }

  // The extra 1 steps over the line end. TextPosition has 16 bits, so a next line beyond 65535
  // also restarts the text.
  const std::size_t next = position + length + 1;
  state_.TextPosition = (next >= size || next > 0xFFFF || text_[next] == kTextEnd)
                            ? 0
                            : static_cast<std::uint16_t>(next);
}

}  // namespace tar::effects
