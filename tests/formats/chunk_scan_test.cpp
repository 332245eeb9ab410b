/*
 * Checks the search for a four-letter tag in a byte range. The scan starts at a given offset, and
 * the result counts from the start of the range, not from there; a tag must lie wholly inside the
 * range to be found.
 */
#include "formats/chunk_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tar::formats {
namespace {

TEST(FindChunk, ByteStepsInsideTheRange) {
  struct Case {
    const char* name;
    std::size_t placedAt;  // where "CMAP" is written in 40 zero bytes
    std::size_t rangeEnd;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      {"odd offset", 7, 40, 7},
      {"at the scan's first byte", 1, 40, 1},
      {"before the scan's first byte", 0, 40, std::nullopt},
      {"ending on the range's last byte", 36, 40, 36},
      {"crossing the range's end", 37, 40, std::nullopt},
      {"behind the range", 30, 32, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Longer than the largest range, so a tag placed at 37 fits in memory while the 40-byte range
    // cuts off its last letter.
    std::vector<std::uint8_t> bytes(44, 0);
    std::memcpy(&bytes[c.placedAt], "CMAP", 4);
    EXPECT_EQ(FindChunk(std::span(bytes).first(c.rangeEnd), 1, "CMAP"), c.found);
  }
}

TEST(FindChunk, FirstOccurrenceAndPartialMatches) {
  // The partial match at 1 breaks off at 4, just where the first whole tag begins, so a scan that
  // skipped the compared letters would miss it.
  const char text[] = "xCMACMAPxCMAP";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text),
                                            sizeof text - 1);
  EXPECT_EQ(FindChunk(bytes, 1, "CMAP"), 4u);
  EXPECT_EQ(FindChunk(bytes, 1, "BODY"), std::nullopt);
}

}  // namespace
}  // namespace tar::formats
