/*
 * Reads bitmap records (rows, columns, pixels) until the end word stands in place of a row count,
 * and packs the pixels back to back in the pool. A record is checked against the limits on count,
 * sides, pool and stash before its pixels are read, so an oversized set stops the program before
 * it can overrun anything.
 */
#include "resources/bitmap_set.h"

#include <algorithm>
#include <string>

#include "resources/resource_stream.h"

namespace tar::resources {

namespace {
constexpr unsigned kLargestSide = 255;
}  // namespace

std::size_t ReadBitmapSet(ResourceStream& stream, BitmapSet& set, std::size_t stashBytes,
                          const char* what) {
  const std::string name(what);
  const std::string context = "the " + name;
  std::size_t used = 0;
  for (int i = 0;; ++i) {
    const std::uint16_t rows = stream.ReadWord(context.c_str());
    if (rows == kSetEndWord) break;
    // Tested after the end word, so a set with exactly the maximum number passes.
    if (i == BitmapSet::kMaxBitmaps) {
      stream.Fail("the " + name + " holds more than " + std::to_string(BitmapSet::kMaxBitmaps) +
                  " bitmaps");
    }
    const std::uint16_t columns = stream.ReadWord(context.c_str());
    if (rows == 0 || rows > kLargestSide || columns == 0 || columns > kLargestSide) {
      stream.Fail("bitmap " + std::to_string(i) + " of the " + name + " is " +
                  std::to_string(rows) + " rows by " + std::to_string(columns) +
                  " columns (each must be 1 to 255)");
    }
    const std::size_t pixels = std::size_t{rows} * columns;
    if (used + pixels > kMaxPoolPixels) {
      stream.Fail("the " + name + " needs more than the " + std::to_string(kMaxPoolPixels) +
                  " pixel bytes of the pool (bitmap " + std::to_string(i) + ")");
    }
    // The set must also fit its stash, because StashBitmapSet would silently cut it.
    if (StashBytesFor(used + pixels) > stashBytes) {
      stream.Fail("the " + name + " needs more than the " + std::to_string(stashBytes) +
                  " bytes of its stash (bitmap " + std::to_string(i) + ")");
    }
    // Offsets count from the pool's start: behind a first bitmap of 16 by 20, the second gets 320.
    // Table entries past the last bitmap keep what an earlier set left.
    set.offset[i] = static_cast<std::uint16_t>(used);
    set.rows[i] = rows;
    set.columns[i] = columns;
    stream.Read(set.pool.data() + used, pixels, context.c_str());
    used += pixels;
  }
  // The end byte is not part of the returned count.
  set.pool[used] = kPoolEndByte;
  return used;
}

}  // namespace tar::resources
