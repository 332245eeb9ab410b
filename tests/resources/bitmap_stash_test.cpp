#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "resources/bitmap_set.h"
#include "resources/resource_data.h"

namespace tar::resources {
namespace {

// Six 55 x 64 bitmaps, as the first stored set: 21,120 pixel bytes.
std::unique_ptr<BitmapSet> SixBitmaps() {
  auto set = std::make_unique<BitmapSet>();
  for (int i = 0; i < 6; ++i) {
    set->offset[i] = static_cast<std::uint16_t>(i * 55 * 64);
    set->rows[i] = 55;
    set->columns[i] = 64;
  }
  for (std::size_t k = 0; k < 21120; ++k) set->pool[k] = static_cast<std::uint8_t>(k * 7 % 251);
  set->pool[21120] = kPoolEndByte;
  return set;
}

TEST(BitmapStash, LayoutOfAStash) {
  const auto set = SixBitmaps();
  std::vector<std::uint8_t> stash(kBitmapStashASize, 0xAA);
  StashBitmapSet(stash, *set, 21120);
  // Offsets, columns, rows: ten little-endian words each.
  EXPECT_EQ(stash[2 * 1], 55 * 64 % 256);
  EXPECT_EQ(stash[2 * 1 + 1], 55 * 64 / 256);
  EXPECT_EQ(stash[20 + 2 * 5], 64);
  EXPECT_EQ(stash[40 + 2 * 5], 55);
  EXPECT_EQ(stash[40 + 2 * 6], 0);  // unused table entries are copied as they are
  EXPECT_TRUE(std::equal(set->pool.begin(), set->pool.begin() + 21120, stash.begin() + 60));
  EXPECT_EQ(stash[60 + 21120], kPoolEndByte);
  EXPECT_EQ(stash[60 + 21121], 0xAA);  // nothing behind the end byte
}

// Restoring copies the whole stash behind the tables, up to the pool's size:
// the set's end byte lands behind its last pixel, and the rest of the pool
// takes whatever the stash block held.
TEST(BitmapStash, RestoreFillsThePoolFromTheWholeStash) {
  struct Case {
    std::size_t stashSize;
    std::size_t copied;
  };
  for (const Case c : {Case{kBitmapStashASize, 23940}, Case{kBitmapStashBSize, 28900}}) {
    SCOPED_TRACE(c.stashSize);
    const auto original = SixBitmaps();
    std::vector<std::uint8_t> stash(c.stashSize);
    for (std::size_t k = 0; k < stash.size(); ++k)
      stash[k] = static_cast<std::uint8_t>(k % 13 + 100);
    StashBitmapSet(stash, *original, 21120);

    auto working = std::make_unique<BitmapSet>();
    working->pool.fill(0x11);
    working->rows[9] = 99;
    RestoreBitmapSet(stash, *working);
    EXPECT_EQ(working->offset, original->offset);
    EXPECT_EQ(working->columns, original->columns);
    EXPECT_EQ(working->rows, original->rows);
    EXPECT_TRUE(
        std::equal(original->pool.begin(), original->pool.begin() + 21120, working->pool.begin()));
    EXPECT_EQ(working->pool[21120], kPoolEndByte);
    EXPECT_EQ(working->pool[c.copied - 1], stash[60 + c.copied - 1]);
    if (c.copied < BitmapSet::kPoolSize) {
      EXPECT_EQ(working->pool[c.copied], 0x11);
    }
  }
}

TEST(BitmapStash, EmptySetStashesOnlyTablesAndEndByte) {
  BitmapSet empty;
  std::vector<std::uint8_t> stash(kBitmapStashASize, 0xAA);
  StashBitmapSet(stash, empty, 0);
  EXPECT_EQ(stash[59], 0);
  EXPECT_EQ(stash[60], kPoolEndByte);
  EXPECT_EQ(stash[61], 0xAA);
}

}  // namespace
}  // namespace tar::resources
