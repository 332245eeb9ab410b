/*
 * Packs a bitmap set into one flat block of bytes and unpacks it again. Both directions walk the
 * tables through ForEachTableWord, so they cannot disagree on the layout, and the pixels follow
 * directly behind.
 */
#include <algorithm>

#include "resources/bitmap_set.h"

namespace tar::resources {

namespace {
void PutWord(std::uint8_t* at, std::uint16_t value) {
  // Low byte first whatever the host's order: 0x1234 is stored as 0x34, 0x12.
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetWord(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// The three tables in stash order.
template <typename Set, typename F>
void ForEachTableWord(Set& set, F f) {
  std::size_t at = 0;
  for (auto* table : {&set.offset, &set.columns, &set.rows}) {
    for (auto& word : *table) {
      f(word, at);
      at += 2;
    }
  }
}
}  // namespace

void StashBitmapSet(std::span<std::uint8_t> stash, const BitmapSet& set, std::size_t pixels) {
  // A block too short for the tables is left untouched.
  if (stash.size() < kStashTableBytes) return;
  ForEachTableWord(set,
                   [&](const std::uint16_t& word, std::size_t at) { PutWord(&stash[at], word); });
  pixels = std::min(pixels, kMaxPoolPixels);
  const std::size_t room = stash.size() - kStashTableBytes;
  std::copy_n(set.pool.begin(), std::min(pixels, room), stash.begin() + kStashTableBytes);
  // If the pixels fill the room exactly, the end byte is left out.
  if (pixels < room) stash[kStashTableBytes + pixels] = kPoolEndByte;
}

void RestoreBitmapSet(std::span<const std::uint8_t> stash, BitmapSet& set) {
  if (stash.size() < kStashTableBytes) return;
  ForEachTableWord(set, [&](std::uint16_t& word, std::size_t at) { word = GetWord(&stash[at]); });
  // The stash holds no pixel count, so everything behind the tables is copied.
  const std::size_t count = std::min(stash.size() - kStashTableBytes, BitmapSet::kPoolSize);
  std::copy_n(stash.begin() + kStashTableBytes, count, set.pool.begin());
}

}  // namespace tar::resources
