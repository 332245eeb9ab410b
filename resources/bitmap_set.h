// Reading a bitmap set from the stream, and moving sets between the working
// set and their stash blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/layout.h"
#include "resources/types.h"

namespace tar::resources {

namespace layout = formats::layout;

class ResourceStream;

// The word standing where the next record's row count would be: bytes "S", "P".
inline constexpr std::uint16_t kSetEndWord = layout::kBitmapSetEnd;
// The byte placed right behind a set's last pixel.
inline constexpr std::uint8_t kPoolEndByte = layout::kBitmapEndByte;
// A stash: offsets, columns and rows (ten 16-bit words each), then the pixels.
inline constexpr std::size_t kStashTableBytes = layout::kStashTables;
// Pixel bytes a set may use: the end byte needs the pool's last place.
inline constexpr std::size_t kMaxPoolPixels = layout::kMaxBitmapPixels;

// Stash bytes a set of `pixels` pixel bytes needs (tables, pixels, end byte).
constexpr std::size_t StashBytesFor(std::size_t pixels) { return kStashTableBytes + pixels + 1; }

// Reads one set into `set`, puts the end byte behind it, returns the pixel
// bytes used. Stops the program on a set outside the format (more than ten
// bitmaps, a size of 0 or above 255, more than kMaxPoolPixels pixel bytes or
// more than `stashBytes` can hold); `what` names the set in messages.
std::size_t ReadBitmapSet(ResourceStream& stream, BitmapSet& set, std::size_t stashBytes,
                          const char* what);

// Copies the set's tables, its `pixels` pixel bytes and the end byte into
// `stash` (which must hold StashBytesFor(pixels); a shorter stash gets what fits).
void StashBitmapSet(std::span<std::uint8_t> stash, const BitmapSet& set, std::size_t pixels);

// Copies a stash back: the tables, then the rest of the stash into the pool,
// up to the pool's size.
void RestoreBitmapSet(std::span<const std::uint8_t> stash, BitmapSet& set);

}  // namespace tar::resources
