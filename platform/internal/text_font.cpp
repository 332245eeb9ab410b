/*
 * Supplies the glyphs of the text screen, 16 row bytes for each of 256 characters, with bit 7 as
 * the leftmost dot. loadTextFont tries the file through readPsf1 and turns to builtInTextFont when
 * that reports a fault, so a bad file costs a warning but still gives a font.
 */
#include "platform/internal/text_font.h"

#include <zlib.h>

#include <string>

namespace tar::platform {

namespace {

// Reads the glyphs; returns an empty string on success, else the fault.
std::string readPsf1(const std::filesystem::path& file, TextFont& font) {
  // gzopen also reads files that are not compressed, so a plain PSF1 font works too.
  gzFile in = gzopen(file.c_str(), "rb");
  if (in == nullptr) return "cannot be opened";
  // Two magic bytes, the mode and the glyph height. The mode is not looked at: of a 512-glyph font
  // the first 256 are taken.
  unsigned char header[4] = {};
  std::string fault;
  if (gzread(in, header, sizeof header) != static_cast<int>(sizeof header)) {
    fault = "is too short for a PSF1 header";
  } else if (header[0] != 0x36 || header[1] != 0x04) {
    fault = "is not a PSF1 font";
  } else if (header[3] != kGlyphHeight) {
    fault = "does not hold 16-row glyphs";
  } else if (gzread(in, font.rows.data(), static_cast<unsigned>(font.rows.size())) !=
             static_cast<int>(font.rows.size())) {
    fault = "ends before its 256th glyph";
  }
  gzclose(in);
  return fault;
}

// Line kinds of the box-drawing characters 0xB3..0xDA: up, down, left, right,
// each 0 (none), 1 (single) or 2 (double).
struct BoxLines {
  std::uint8_t up, down, left, right;
};
// Indexed by the character minus 0xB3. 0xC9 is entry 22, {0, 2, 0, 2}: double lines down and
// right, a top left corner.
constexpr BoxLines kBoxLines[] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0},  // B3..B8
    {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},  // B9..BE
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1},  // BF..C4
    {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},  // C5..CA
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},  // CB..D0
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},  // D1..D6
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},                              // D7..DA
};

// Only sets bits, so the glyph's rows must be zero beforehand.
void drawBox(std::uint8_t* g, const BoxLines& b) {
  // Single lines on column 3 / row 7; double lines on columns 2 and 4 / rows 6 and 8.
  constexpr std::uint8_t kSingleColumn = 0x10, kDoubleColumns = 0x28;
  auto vertical = [&](int kind, int from, int to) {
    if (kind == 0) return;
    for (int y = from; y <= to; ++y) g[y] |= kind == 1 ? kSingleColumn : kDoubleColumns;
  };
  auto horizontal = [&](int kind, std::uint8_t bits) {
    if (kind == 0) return;
    if (kind == 1) {
      g[7] |= bits;
    } else {
      g[6] |= bits;
      g[8] |= bits;
    }
  };
  // Opposite arms overlap and so join without a gap: up and down share row 7, while 0xF8 (columns
  // 0 to 4) and 0x1F (columns 3 to 7) share columns 3 and 4.
  vertical(b.up, 0, 7);
  vertical(b.down, 7, kGlyphHeight - 1);
  horizontal(b.left, 0xF8);
  horizontal(b.right, 0x1F);
}

}  // namespace

TextFont builtInTextFont() {
  TextFont font;
  for (int c = 0; c < 256; ++c) {
    std::uint8_t* g = &font.rows[static_cast<std::size_t>(c) * kGlyphHeight];
    if (c == 0 || c == ' ' || c == 0xFF) continue;
    if (c >= 0xB3 && c <= 0xDA) {
      drawBox(g, kBoxLines[c - 0xB3]);
    } else if (c >= 0xB0 && c <= 0xB2) {
      // Even and odd rows alternate, with 2, 4 or 6 of 8 dots set: a quarter, a half and three
      // quarters.
      constexpr std::uint8_t kShades[3][2] = {{0x88, 0x22}, {0xAA, 0x55}, {0xEE, 0xBB}};
      for (int y = 0; y < kGlyphHeight; ++y) g[y] = kShades[c - 0xB0][y & 1];
    } else if (c >= 0xDB && c <= 0xDF) {
      for (int y = 0; y < kGlyphHeight; ++y) {
        constexpr std::uint8_t kColumns[5] = {0xFF, 0xFF, 0xF0, 0x0F, 0xFF};
        // 0xDC fills rows 8 to 15 and 0xDF rows 0 to 7; 0xDD and 0xDE use all rows, but kColumns
        // limits them to the left and right half.
        const bool rowOn = c == 0xDC ? y >= 8 : c == 0xDF ? y < 8 : true;
        g[y] = rowOn ? kColumns[c - 0xDB] : 0;
      }
    } else {
      g[3] = g[12] = 0x7E;
      for (int y = 4; y < 12; ++y) g[y] = 0x42;
    }
  }
  return font;
}

TextFont loadTextFont(const std::filesystem::path& file,
                      const std::function<void(std::string_view)>& warn) {
  TextFont font;
  const std::string fault = readPsf1(file, font);
  if (fault.empty()) return font;
  warn("the console font " + file.string() + " " + fault +
       "; the text screen uses a plain built-in font");
  // A file that ends early may have filled part of `font`, so a fresh one is returned.
  return builtInTextFont();
}

}  // namespace tar::platform
