/*
 * Reads the program's data from one stream in a fixed sequence. No part's position is looked up,
 * so each read must take exactly its own bytes or everything behind it shifts. The working set
 * serves in turn as a dump for the load image and as the buffer for both bitmap sets, which is why
 * each set is stashed before the next read; the second one is left in it at the end.
 */
#include "resources/read_resources.h"

#include <algorithm>
#include <array>
#include <string>

#include "resources/bitmap_set.h"

namespace tar::resources {

namespace layout = formats::layout;

namespace {
constexpr long kPageBytes = layout::kPageSize;
constexpr long kHeaderBytesRead = 6;
constexpr std::size_t kModuleRead = layout::kModuleRead;
constexpr int kModuleReads = 3;

std::int16_t SignedAt(const std::uint8_t* at) {
  // Low byte first, with the sign kept: 0xF6, 0xFF gives -10.
  return static_cast<std::int16_t>(at[0] | at[1] << 8);
}

void StepOverLoadImage(ResourceStream& stream, BitmapSet& scratch) {
  stream.ReadWord("the executable header");  // signature, not tested
  const std::uint16_t lastPage = stream.ReadWord("the executable header");
  const std::uint16_t pages = stream.ReadWord("the executable header");
  // The page count includes the last, partly used page, and 0 bytes in that page means it is full.
  // With 512-byte pages, 3 pages and 100 bytes in the last give 2 * 512 + 100 = 1124.
  const long length =
      (long{pages} - 1) * kPageBytes + (lastPage == 0 ? kPageBytes : long{lastPage});
  // This also catches a page count of 0, and keeps the subtraction below from going negative
  // before it becomes unsigned.
  if (length < kHeaderBytesRead) {
    stream.Fail("the executable header gives a load image of " + std::to_string(length) +
                " bytes, shorter than the header itself");
  }
  // The three words above have already used up the first six bytes.
  const auto skip = static_cast<std::size_t>(length - kHeaderBytesRead);
  if (skip > kLoadImageScratch) {
    stream.Fail("the load image (" + std::to_string(length) + " bytes) is longer than the " +
                std::to_string(kLoadImageScratch + kHeaderBytesRead) +
                " bytes the reader steps over");
  }
  // The bytes are of no use; the first bitmap set overwrites them.
  stream.Read(scratch.pool.data(), skip, "the load image");
}

void ReadFaces(ResourceStream& stream, ResourceData& data) {
  std::array<std::uint8_t, kFaceRecordBytes> record;
  PointSet& points = data.ModelPoints;
  for (int f = 0; f < kStoredFaces; ++f) {
    stream.Read(record.data(), record.size(), "the face records");
    const int first = 5 * f;
    for (int v = 0; v < 4; ++v) {
      // Byte 0 is the corner count, bytes 1 to 6 the normal, then six bytes for each corner, so
      // corner 2 starts at 19.
      const std::uint8_t* at = &record[7 + 6 * v];
      points.x[first + v] = SignedAt(at);
      points.y[first + v] = SignedAt(at + 2);
      points.z[first + v] = SignedAt(at + 4);
    }
    // A triangle doubles its third corner, so that drawing code can treat it as a quad whose
    // second half has no area.
    if (record[0] == 3) {
      points.x[first + 3] = points.x[first + 2];
      points.y[first + 3] = points.y[first + 2];
      points.z[first + 3] = points.z[first + 2];
    }
    // The normal comes before the corners in the record but is stored behind them, where ScaleFace
    // expects it.
    points.x[first + 4] = SignedAt(&record[1]);
    points.y[first + 4] = SignedAt(&record[3]);
    points.z[first + 4] = SignedAt(&record[5]);
  }
  data.FaceCount = kStoredFaces;
}

// Glyph rows of the sheet, then pixel lines, then the glyphs across.
void ReadFont(ResourceStream& stream, Font& font) {
  constexpr int kAcross = 10, kDown = Font::kGlyphs / kAcross;
  for (int row = 0; row < kDown; ++row) {
    for (int line = 0; line < Font::kHeight; ++line) {
      for (int across = 0; across < kAcross; ++across) {
        const int glyph = row * kAcross + across;
        // The sheet is stored as a picture, so one pixel line runs through ten glyphs and each
        // piece goes to its own glyph's block. Glyph 23 is the fourth in the third row.
        stream.Read(&font.bytes[glyph * Font::kGlyphBytes + line * Font::kWidth], Font::kWidth,
                    "the font sheet");
      }
    }
  }
}
}  // namespace

ResourceStream ReadResources(platform::Machine& machine, ResourceData& data) {
  ResourceStream stream = ResourceStream::Open(machine);
  StepOverLoadImage(stream, data.WorkingSet);
  stream.Read(data.PlayerBlock, kPlayerImageSize, "the player image");
  ReadFaces(stream, data);
  for (auto& value : data.SineTable) {
    value = static_cast<std::int16_t>(stream.ReadWord("the sine table"));
  }
  const std::size_t first =
      ReadBitmapSet(stream, data.WorkingSet, kBitmapStashASize, "first bitmap set");
  StashBitmapSet({data.BitmapStashA, kBitmapStashASize}, data.WorkingSet, first);
  const std::size_t second =
      ReadBitmapSet(stream, data.WorkingSet, kBitmapStashBSize, "second bitmap set");
  StashBitmapSet({data.BitmapStashB, kBitmapStashBSize}, data.WorkingSet, second);
  ReadFont(stream, data.Font);
  // The stream stays open behind the font for the caller to read on.
  return stream;
}

std::size_t ReadModule(ResourceStream& stream, std::span<std::uint8_t> moduleArea) {
  std::size_t total = 0;
  for (int i = 0; i < kModuleReads; ++i) {
    // Clamping keeps later reads inside a small area: one holding a full read plus 100 bytes asks
    // for a full read, then 100, then 0.
    const std::size_t at = std::min(i * kModuleRead, moduleArea.size());
    const std::size_t count = std::min(kModuleRead, moduleArea.size() - at);
    // The count is passed in 16 bits, so kModuleRead must stay below 65536.
    total += stream.ReadSome(moduleArea.data() + at, static_cast<std::uint16_t>(count));
  }
  // Bytes beyond the three reads stay unread: the player judges the module
  // by what its header names, and refuses one that does not fit.
  return total;
}

}  // namespace tar::resources
