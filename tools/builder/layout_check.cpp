/*
 * Walks a program file once from front to back, taking the sections in stored order, and checks
 * each against the fixed sizes and limits in the layout constants. A bounds-checked cursor does
 * the reading, while findings and error messages collect in one report. Most broken rules only add
 * a message and the walk goes on; it returns early where the start of the next section can no
 * longer be found. The picture is gathered in a scratch buffer first, and its colour map and body
 * are looked up after the module has been located.
 */
#include "tools/builder/layout_check.h"

#include <algorithm>

#include "formats/byte_run1.h"
#include "formats/chunk_scan.h"
#include "formats/layout.h"
#include "formats/stm_module.h"
#include "tools/builder/iff_picture.h"

namespace tar::tools {
namespace layout = formats::layout;

namespace {

// A stream over the file that records a short read instead of failing.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& b) : b_(b) {}
  bool Take(std::size_t n, std::vector<std::uint8_t>* into = nullptr) {
    // A request past the end parks the cursor at the end and sets a flag that is not cleared
    // again. The position therefore stays within the size, and left() can't wrap below zero.
    if (pos_ + n > b_.size()) {
      short_ = true;
      pos_ = b_.size();
      return false;
    }
    if (into) into->assign(b_.begin() + pos_, b_.begin() + pos_ + n);
    pos_ += n;
    return true;
  }
  std::uint16_t Word() {
    if (pos_ + 2 > b_.size()) {
      short_ = true;
      pos_ = b_.size();
      return 0;
    }
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    const auto v = static_cast<std::uint16_t>(b_[pos_] | (b_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::size_t pos() const { return pos_; }
  bool short_read() const { return short_; }
  std::size_t left() const { return b_.size() - pos_; }

 private:
  // Held by reference, so the vector has to outlive the reader.
  const std::vector<std::uint8_t>& b_;
  std::size_t pos_ = 0;
  bool short_ = false;
};

}  // namespace

// An empty error list means that no rule checked here was broken. After an early return the fields
// of the sections not reached keep their defaults.
LayoutReport CheckProgramFile(const std::vector<std::uint8_t>& file) {
  LayoutReport r;
  auto fail = [&](const std::string& s) { r.errors.push_back(s); };
  Reader in(file);

  if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') fail("load image: no \"MZ\" signature");
  in.Word();
  const std::uint16_t last = in.Word();
  const std::uint16_t pages = in.Word();
  if (pages == 0) {
    fail("load image: page count 0");
    return r;
  }
  r.load_image = layout::LoadImageLength(last, pages);
  if (r.load_image != layout::kLoadImageSize)
    fail("load image: " + std::to_string(r.load_image) + " bytes; it must be 14,583");
  if (r.load_image - 6 > formats::layout::kMaxBitmapPixels + 1)
    fail("load image: too long to step over through the pixel pool");
  // The three header words already took 6 bytes, so this ends exactly at the load image's length,
  // from which the appended offsets count.
  in.Take(r.load_image - 6);
  const std::size_t base = in.pos();
  auto rel = [&] { return in.pos() - base; };

  std::vector<std::uint8_t> block;
  in.Take(layout::kPlayerImageSize);
  for (int f = 0; f < layout::kFaceRecords; ++f) in.Take(layout::kFaceRecordSize);
  for (int i = 0; i < layout::kSineEntries; ++i) in.Word();

  const std::size_t stash[2] = {layout::kStashASize, layout::kStashBSize};
  const layout::BitmapSize* stored[2] = {layout::kFirstSetSizes.data(),
                                         layout::kSecondSetSizes.data()};
  for (int set = 0; set < 2; ++set) {
    std::size_t p = 0;
    int i = 0;
    for (;;) {
      const std::uint16_t rows = in.Word();
      // A short Word() returns 0, which would otherwise be reported as a bitmap with no rows.
      if (in.short_read()) break;
      if (rows == layout::kBitmapSetEnd) break;
      const std::uint16_t cols = in.Word();
      // Tested for equality so that a long set gets this message once, not for each further
      // bitmap.
      if (i == layout::kMaxBitmaps)
        fail("bitmap set " + std::to_string(set + 1) + ": more than 10 bitmaps");
      if (rows == 0 || rows > 255 || cols == 0 || cols > 255)
        fail("bitmap set " + std::to_string(set + 1) + ": bitmap " + std::to_string(i) +
             " has rows or columns outside 1..255");
      if (i < 6 && (rows != stored[set][i].rows || cols != stored[set][i].columns))
        fail("bitmap set " + std::to_string(set + 1) + ": bitmap " + std::to_string(i) + " is " +
             std::to_string(rows) + " x " + std::to_string(cols) + ", not the stored " +
             std::to_string(stored[set][i].rows) + " x " + std::to_string(stored[set][i].columns));
      // Only the low bytes count towards the size: a bitmap of 300 x 10 is stepped over as 44 x 10
      // = 440 bytes.
      const std::size_t n = static_cast<std::size_t>(rows & 0xFF) * (cols & 0xFF);
      in.Take(n);
      p += n;
      ++i;
      if (i > 64) break;  // far outside the format; stop scanning
    }
    r.bitmap_counts[set] = i;
    if (i != 6)
      fail("bitmap set " + std::to_string(set + 1) + ": " + std::to_string(i) +
           " bitmaps; the stored set has 6");
    r.bitmap_pixels[set] = p;
    if (p > layout::kMaxBitmapPixels)
      fail("bitmap set " + std::to_string(set + 1) + ": " + std::to_string(p) +
           " pixel bytes, more than 28,899");
    if (layout::kStashTables + p + 1 > stash[set])
      fail("bitmap set " + std::to_string(set + 1) + ": does not fit its stash");
  }
  in.Take(layout::kFontSheetSize, &r.font_sheet);
  r.after_font = rel();
  // The flag is sticky, so this one test also catches a file that ended in any of the sections
  // before the font.
  if (in.short_read()) {
    fail("the file ends before the font sheet does");
    return r;
  }
  if (r.after_font != layout::kPictureOffset)
    fail("the font ends at appended offset " + std::to_string(r.after_font) +
         "; it must end at 77,480");

  // Picture: 16-byte blocks into a scratch from offset 16 until one ends in "SP".
  std::vector<std::uint8_t> scratch(16, 0);
  for (;;) {
    if (!in.Take(layout::kPictureBlock, &block)) {
      fail("picture: no 16-byte block ending in \"SP\" before the end of the file");
      return r;
    }
    scratch.insert(scratch.end(), block.begin(), block.end());
    ++r.picture_blocks;
    // Only the last two bytes of a block are compared. An "SP" elsewhere in a block, or split
    // across two, goes unnoticed, while one that falls here inside the picture data ends the
    // section early.
    if (block[14] == layout::kMarkS && block[15] == layout::kMarkP) break;
  }
  if (r.picture_blocks * layout::kPictureBlock > layout::kPictureMaxBytes)
    fail("picture: the section is " + std::to_string(r.picture_blocks * 16) +
         " bytes; the scratch holds 63,984");
  // Drops the 16 zero bytes in front, so offset 0 is the first byte of the section; the closing
  // "SP" block is kept.
  r.picture_section.assign(scratch.begin() + 16, scratch.end());
  for (;;) {
    if (in.left() < 2) {
      fail("free text: no \"!!\" word before the end of the file");
      return r;
    }
    // The text is read in steps of two, so the mark counts only at an even distance from the end
    // of the picture section. In "abc!!" the words are "ab" and "c!", and the mark is missed.
    const std::uint16_t w = in.Word();
    if (w == 0x2121) break;
  }
  r.module_offset = rel();
  r.module_size = in.left();

  // Found as the reader finds them: from the scratch's second byte on.
  auto find = [&](const char(&id)[5]) -> std::size_t {
    return formats::FindChunk(scratch, 1, id).value_or(std::string::npos);
  };
  const std::size_t cmap = find("CMAP");
  const std::size_t body = find("BODY");
  // The npos test has to come first, because adding to npos would wrap round to a small number.
  // The 8 steps over the chunk's four-byte name and four-byte length.
  if (cmap == std::string::npos || cmap + 8 + 768 > scratch.size()) {
    fail("picture: no \"CMAP\" with 768 colour bytes");
  } else {
    for (int e = 0; e < 256; ++e) {
      // Takes 8-bit colour values back to 6 bits: 255 becomes 63 and 81 becomes 20.
      r.palette[e] = Rgb{static_cast<std::uint8_t>(scratch[cmap + 8 + 3 * e] >> 2),
                         static_cast<std::uint8_t>(scratch[cmap + 8 + 3 * e + 1] >> 2),
                         static_cast<std::uint8_t>(scratch[cmap + 8 + 3 * e + 2] >> 2)};
    }
    if (!(r.palette[0] == Rgb{0, 0, 0})) fail("picture: colour 0 is not black");
    if (!(r.palette[255] == Rgb{63, 63, 63})) fail("picture: colour 255 is not white (63, 63, 63)");
  }
  if (body == std::string::npos) {
    fail("picture: no \"BODY\"");
  } else {
    // The show's own decoder.
    r.pixels.assign(layout::kPicturePixels, 0);
    // The length stored in the chunk is not consulted; the decoder is given everything up to the
    // end of the scratch, and the pixel count decides whether the body was complete.
    const auto res =
        formats::DecodeByteRun1({scratch.data() + body + 8, scratch.size() - body - 8}, r.pixels);
    if (res.written != layout::kPicturePixels)
      fail("picture: the body ends before 64,000 pixels are decoded");
  }

  if (r.module_size == 0) fail("module: missing");
  if (r.module_size > layout::kModuleMaxBytes)
    fail("module: " + std::to_string(r.module_size) + " bytes; the reader takes at most 196,560");
  // The player's own checks, on the bytes the reader hands it.
  if (r.module_size > 0) {
    // An oversized module is checked only as far as the limit. It is the last section, so its
    // start is found by counting back from the end of the file.
    const std::size_t taken = std::min(r.module_size, layout::kModuleMaxBytes);
    const formats::StmCheck check =
        formats::CheckStmModule(file.data() + file.size() - r.module_size, taken).check;
    if (check != formats::StmCheck::Ok) fail("module: " + formats::DescribeStmCheck(check));
  }
  return r;
}

}  // namespace tar::tools
