/*
 * Writes each image as a height word, a width word and its pixels, then an end word, while adding
 * up the pixel bytes to test against the reader's pool and the stash. Errors are collected rather
 * than stopping at the first, and the bytes are handed over only if there are none. An empty set
 * is just the end word.
 */
#include "tools/builder/bitmap_set.h"

#include "formats/layout.h"
#include "tools/builder/byte_writer.h"

namespace tar::tools {
namespace layout = formats::layout;

EncodedSection EncodeBitmapSet(std::span<const Image> bitmaps, std::size_t stash_size,
                               const std::string& name) {
  EncodedSection out;
  if (bitmaps.size() > static_cast<std::size_t>(layout::kMaxBitmaps)) {
    out.errors.push_back(name + ": " + std::to_string(bitmaps.size()) +
                         " bitmaps; a set holds at most 10");
  }
  ByteWriter w;
  std::size_t pixels = 0;
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    const Image& b = bitmaps[i];
    if (b.height < 1 || b.height > 255 || b.width < 1 || b.width > 255) {
      out.errors.push_back(name + ": bitmap " + std::to_string(i) + " is " +
                           std::to_string(b.height) + " x " + std::to_string(b.width) +
                           "; rows and columns must be 1 to 255");
      // Skipping the record cannot yield a partial section, since the error just added withholds
      // the bytes; going on lets later bitmaps be reported too.
      continue;
    }
    w.U16(static_cast<std::uint16_t>(b.height));
    w.U16(static_cast<std::uint16_t>(b.width));
    w.Bytes(b.pixels);
    pixels += b.pixels.size();
  }
  w.U16(layout::kBitmapSetEnd);
  if (pixels > layout::kMaxBitmapPixels) {
    out.errors.push_back(name + ": " + std::to_string(pixels) +
                         " pixel bytes; the pool holds at most 28,899 and the end byte");
  }
  // The 1 is the end byte stored after the pixels; an exact fit passes.
  if (layout::kStashTables + pixels + 1 > stash_size) {
    out.errors.push_back(name + ": " + std::to_string(pixels) +
                         " pixel bytes do not fit a stash of " + std::to_string(stash_size) +
                         " bytes");
  }
  if (out.errors.empty()) out.bytes = w.Take();
  return out;
}

}  // namespace tar::tools
