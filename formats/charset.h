// The characters of the Font, in glyph order, and the text codes that select
// them. The text builder encodes with this table and the font sheet is drawn
// from it, so a character has one glyph and one code everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tar::formats::charset {

// Glyph g of the Font shows kGlyphChars[g]; text code 0x41 + g selects it.
inline constexpr std::string_view kGlyphChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!-";
static_assert(kGlyphChars.size() == 40);

inline constexpr std::uint8_t kBlankCode = 0x20;
inline constexpr std::uint8_t kFirstGlyphCode = 0x41;
inline constexpr std::uint8_t kLineEnd = 0x2F;  // "/" behind every line
inline constexpr std::uint8_t kTextEnd = 0x24;  // "$" behind the last line
inline constexpr std::size_t kMaxLineLength = 32;

// The glyph index of a character, if the Font has it.
constexpr std::optional<int> GlyphIndex(char c) {
  const auto pos = kGlyphChars.find(c);
  if (pos == std::string_view::npos) return std::nullopt;
  return static_cast<int>(pos);
}

// The text code of a character: 0x20 for a blank, 0x41 + glyph otherwise.
constexpr std::optional<std::uint8_t> TextCode(char c) {
  if (c == ' ') return kBlankCode;
  const auto g = GlyphIndex(c);
  if (!g) return std::nullopt;
  return static_cast<std::uint8_t>(kFirstGlyphCode + *g);
}

static_assert(*TextCode('A') == 0x41 && *TextCode('Z') == 0x5A);
static_assert(*TextCode('0') == 0x5B && *TextCode('-') == 0x68);

}  // namespace tar::formats::charset
