// The program file as built: its layout read back the way the show reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "built_file.h"
#include "formats/byte_run1.h"
#include "formats/layout.h"
#include "tools/builder/iff_picture.h"
#include "tools/builder/layout_check.h"

namespace tar::tools {
namespace {

constexpr std::string_view kBody = "BODY";

namespace layout = formats::layout;
using testing::BuiltProgramFile;
using testing::Word;

// Length of the load image in bytes, and the base that the layout offsets below are added to. It
// agrees with the header's page fields: 28 full pages of 512 bytes plus 247 make 14583.
constexpr std::size_t kL = 14583;

TEST(ProgramFile, ReadsBackWithTheStoredSizesAndOffsets) {
  const auto& file = BuiltProgramFile();
  ASSERT_GT(file.size(), kL);
  const LayoutReport r = CheckProgramFile(file);
  // Each layout error becomes a failure of its own, so a broken file lists them all before the
  // figures are compared.
  for (const auto& e : r.errors) ADD_FAILURE() << e;
  EXPECT_EQ(r.load_image, kL);
  EXPECT_EQ(r.after_font, 77480u);
  // after_font counts from the end of the load image, so the sum is a position in the file: 14583
  // + 77480 = 92063.
  EXPECT_EQ(r.load_image + r.after_font, 92063u);
  EXPECT_EQ(r.bitmap_counts, (std::array<int, 2>{6, 6}));
  EXPECT_EQ(r.bitmap_pixels, (std::array<std::size_t, 2>{21120, 28542}));
  EXPECT_LE(r.picture_blocks * 16, layout::kPictureMaxBytes);
  EXPECT_GT(r.module_size, 0u);
  EXPECT_LE(r.module_size, 196560u);
  ASSERT_EQ(r.pixels.size(), 64000u);
  EXPECT_EQ(r.palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(r.palette[255], (Rgb{63, 63, 63}));
}

TEST(ProgramFile, LoadImageIsASmallDosProgram) {
  const auto& f = BuiltProgramFile();
  ASSERT_GT(f.size(), kL);
  EXPECT_EQ(f[0], 'M');
  EXPECT_EQ(f[1], 'Z');
  EXPECT_EQ(Word(f, 2), 247);  // bytes in the last page
  EXPECT_EQ(Word(f, 4), 29);   // pages
  EXPECT_EQ(Word(f, 6), 0);    // no relocations
  // The header counts in paragraphs of 16 bytes. Header size (8) plus the initial CS (0x16) and IP
  // (0x14) give the file offset of the first instruction.
  const std::size_t code = Word(f, 8) * 16u + Word(f, 0x16) * 16u + Word(f, 0x14);
  // mov ax,cs / mov ds,ax / mov dx,msg / mov ah,9 / int 21h / mov ax,4C00h / int 21h
  const std::uint8_t expect[] = {0x8C, 0xC8, 0x8E, 0xD8, 0xBA};
  // The two comparisons below read 16 bytes from here: 5 opcode bytes, the 2-byte message offset
  // and the 9-byte tail.
  ASSERT_LT(code + 16, kL);
  EXPECT_EQ(std::memcmp(&f[code], expect, sizeof expect), 0);
  // The word after 0xBA is the message's offset in DS, which the program sets equal to CS. Adding
  // only the header size turns it into a file offset with the header's CS taken as 0.
  const std::size_t msg = Word(f, 8) * 16u + Word(f, code + 5);
  const std::uint8_t tail[] = {0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  EXPECT_EQ(std::memcmp(&f[code + 7], tail, sizeof tail), 0);
  // One line of text, ended by "$", inside the load image.
  const auto end = std::find(f.begin() + msg, f.begin() + kL, '$');
  ASSERT_NE(end, f.begin() + kL);
  const std::string text(f.begin() + msg, end);
  EXPECT_NE(text.find("Tarmelion"), std::string::npos) << text;
  // The first line feed must also be the last character, which rules out a second line.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line, ended by CR LF";
  // Stack inside the memory the header asks for.
  const std::size_t module_bytes = kL - Word(f, 8) * 16u;
  // SS * 16 + SP is the top of the stack, counted from the start of the loaded module. The limit
  // is the module plus the minimum extra paragraphs requested at 0x0A.
  EXPECT_LE(Word(f, 0x0E) * 16u + Word(f, 0x10), module_bytes + Word(f, 0x0A) * 16u);
}

TEST(ProgramFile, FacesAndSineTableAsStored) {
  const auto& f = BuiltProgramFile();
  ASSERT_GT(f.size(), kL + layout::kFirstSetOffset);
  const std::size_t faces = kL + layout::kFacesOffset;
  // A face record is 67 bytes: the vertex count, 3 normal words, 12 vertex words and 36 reserved
  // bytes (1 + 6 + 24 + 36). The first face's reserved bytes are the pattern that the other faces
  // must repeat.
  const std::vector<std::uint8_t> reserved(f.begin() + faces + 31, f.begin() + faces + 67);
  for (int i = 0; i < 6; ++i) {
    const std::size_t at = faces + 67u * i;
    const auto& face = layout::kBoxFaces[i];
    EXPECT_EQ(f[at], 4) << "face " << i;
    std::int64_t len2 = 0;
    for (int c = 0; c < 3; ++c) {
      const auto n = static_cast<std::int16_t>(Word(f, at + 1 + 2 * c));
      EXPECT_EQ(n, face.normal[c]);
      len2 += n * n;
    }
    // Normals are 100 units long; the squared length is compared so that no square root or
    // rounding comes in.
    EXPECT_EQ(len2, 100 * 100);
    for (int v = 0; v < 4; ++v)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(static_cast<std::int16_t>(Word(f, at + 7 + 6 * v + 2 * c)), face.vertex[v][c]);
    EXPECT_TRUE(std::equal(reserved.begin(), reserved.end(), f.begin() + at + 31)) << "face " << i;
  }
  // Sines scaled to 255. 30 and 150 degrees share the exact value 127.5 yet are stored as 127 and
  // 128, so the table must not be tidied into symmetry.
  struct {
    int degree;
    int value;
  } const kSine[] = {{0, 0},   {1, 4},      {30, 127},   {45, 180},   {90, 255}, {150, 128},
                     {180, 0}, {210, -128}, {270, -255}, {330, -128}, {359, -4}};
  const std::size_t sine = kL + layout::kSineOffset;
  for (const auto& s : kSine)
    EXPECT_EQ(static_cast<std::int16_t>(Word(f, sine + 2 * s.degree)), s.value)
        << s.degree << " degrees";
}

TEST(ProgramFile, FontSheetHoldsFortyDistinctInkedGlyphs) {
  const LayoutReport r = CheckProgramFile(BuiltProgramFile());
  // Four rows of ten glyphs, each 9 pixels wide and 11 high: 90 * 44 = 3960.
  ASSERT_EQ(r.font_sheet.size(), 3960u);
  std::set<std::vector<std::uint8_t>> glyphs;
  for (int g = 0; g < 40; ++g) {
    std::vector<std::uint8_t> glyph;
    for (int l = 0; l < 11; ++l)
      for (int x = 0; x < 9; ++x) {
        // Glyph 23, for example, sits in row 2, column 3, so its first pixel is at 22 * 90 + 27 =
        // 2007.
        const std::uint8_t p = r.font_sheet[(11 * (g / 10) + l) * 90 + 9 * (g % 10) + x];
        EXPECT_TRUE(p == 0 || (p >= 228 && p <= 239)) << "glyph " << g << " pixel " << int(p);
        glyph.push_back(p);
      }
    EXPECT_TRUE(std::any_of(glyph.begin(), glyph.end(), [](auto p) { return p != 0; }))
        << "glyph " << g;
    glyphs.insert(glyph);
  }
  // The set merges equal glyphs, so a count below 40 means that two characters look the same.
  EXPECT_EQ(glyphs.size(), 40u);
}

TEST(ProgramFile, PictureKeepsTheSectionRules) {
  const LayoutReport r = CheckProgramFile(BuiltProgramFile());
  const auto& s = r.picture_section;
  ASSERT_GE(s.size(), 16u * 3);
  ASSERT_EQ(std::string(s.begin(), s.begin() + 4), "FORM");
  // The length is stored high byte first and leaves out the 8 bytes of identifier and length,
  // which are added here.
  const std::size_t form =
      8 + (std::size_t(s[4]) << 24 | std::size_t(s[5]) << 16 | s[6] << 8 | s[7]);
  ASSERT_LE(form, s.size());
  EXPECT_EQ(std::string(s.begin() + 8, s.begin() + 12), "PBM ");
  // Only the last block read ends in "SP", and it lies behind the FORM.
  for (std::size_t b = 0; b + 16 < s.size(); b += 16)
    EXPECT_FALSE(s[b + 14] == 'S' && s[b + 15] == 'P') << "block at " << b;
  EXPECT_GE(s.size(), form);
  // The ASSERT that form fits in the section keeps this unsigned difference from wrapping.
  EXPECT_LE(s.size() - form, 16u);
  // BMHD, CMAP and BODY in this order, each identifier once in the FORM.
  const std::vector<std::uint8_t> f(s.begin(), s.begin() + form);
  // Tries every byte offset, not just chunk starts, so colour or pixel bytes that happen to spell
  // an identifier also count.
  auto count = [&](const char* id) {
    int n = 0;
    for (std::size_t i = 0; i + 4 <= f.size(); ++i) n += std::memcmp(&f[i], id, 4) == 0;
    return n;
  };
  EXPECT_EQ(count("CMAP"), 1);
  EXPECT_EQ(count("BODY"), 1);
  EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 16), "BMHD");
  // Every row decodes on its own: the body is exactly 200 rows of 320.
  const auto body = std::search(f.begin(), f.end(), kBody.begin(), kBody.end()) - f.begin();
  const std::size_t body_len = std::size_t(f[body + 4]) << 24 | std::size_t(f[body + 5]) << 16 |
                               f[body + 6] << 8 | f[body + 7];
  std::size_t at = body + 8;
  for (int row = 0; row < 200; ++row) {
    std::vector<std::uint8_t> line(320);
    const auto res = formats::DecodeByteRun1({f.data() + at, f.size() - at}, line);
    ASSERT_EQ(res.written, 320u) << "row " << row;
    EXPECT_TRUE(std::equal(line.begin(), line.end(), r.pixels.begin() + 320 * row))
        << "row " << row;
    // The decoder stops at a full row: a run crossing the row end would
    // have been cut, consuming bytes the next row needs.
    at += res.consumed;
  }
  // The rows together must use up the chunk's stated length exactly, with no bytes left over.
  EXPECT_EQ(at - (body + 8), body_len);
}

}  // namespace
}  // namespace tar::tools
