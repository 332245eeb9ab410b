// Sizes, offsets and markers of the data appended to the program file, shared
// by the reader and by the builder that writes the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tar::formats::layout {

// The DOS load image in front of the appended data.
inline constexpr std::size_t kPageSize = 512;
inline constexpr std::uint16_t kLoadImagePages = 29;
inline constexpr std::uint16_t kLoadImageLastPageBytes = 247;
inline constexpr std::size_t kLoadImageSize = 14583;  // (29 - 1) * 512 + 247

// Length of the load image from the two header fields; a last-page count of
// 0 stands for a full page.
constexpr std::size_t LoadImageLength(std::uint16_t last_page_bytes, std::uint16_t pages) {
  return (static_cast<std::size_t>(pages) - 1) * kPageSize +
         (last_page_bytes == 0 ? kPageSize : last_page_bytes);
}
static_assert(LoadImageLength(kLoadImageLastPageBytes, kLoadImagePages) == kLoadImageSize);

// Sections, in stream order.
inline constexpr std::size_t kPlayerImageSize = 22684;

inline constexpr int kFaceRecords = 6;
inline constexpr std::size_t kFaceRecordSize = 67;
inline constexpr std::size_t kFaceReservedOffset = 31;
inline constexpr std::size_t kFaceReservedSize = 36;
static_assert(kFaceReservedOffset + kFaceReservedSize == kFaceRecordSize);

inline constexpr int kSineEntries = 360;

inline constexpr std::uint16_t kBitmapSetEnd = 0x5053;  // the bytes "S", "P"
inline constexpr int kMaxBitmaps = 10;
inline constexpr std::size_t kMaxBitmapPixels = 28899;  // the end byte follows
inline constexpr std::size_t kStashASize = 24000;
inline constexpr std::size_t kStashBSize = 32000;
inline constexpr std::size_t kStashTables = 60;  // ten offsets, columns, rows
inline constexpr std::uint8_t kBitmapEndByte = 0xFE;

inline constexpr int kFontSheetWidth = 90;
inline constexpr int kFontSheetHeight = 44;
inline constexpr std::size_t kFontSheetSize = 90 * 44;
inline constexpr int kGlyphsAcross = 10;
inline constexpr int kGlyphRows = 4;
inline constexpr int kGlyphWidth = 9;
inline constexpr int kGlyphHeight = 11;
inline constexpr std::uint8_t kFontFirstInk = 228;
inline constexpr std::uint8_t kFontLastInk = 239;

// The picture section is read in blocks; the first block ending in "S", "P"
// ends it. The free text behind it is read as words up to "!!".
inline constexpr std::size_t kPictureBlock = 16;
inline constexpr std::size_t kPictureMaxBytes = 63984;
inline constexpr std::uint8_t kMarkS = 0x53;
inline constexpr std::uint8_t kMarkP = 0x50;
inline constexpr std::uint8_t kTextEnd = 0x21;  // "!!" ends the free text
inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;
inline constexpr std::size_t kPicturePixels = 64000;

// The module is read in three reads of this size at most.
inline constexpr std::size_t kModuleRead = 65520;
inline constexpr std::size_t kModuleMaxBytes = 3 * kModuleRead;  // 196,560

// Offsets in the appended data that follow from the fixed sizes above.
inline constexpr std::size_t kFacesOffset = kPlayerImageSize;                              // 22,684
inline constexpr std::size_t kSineOffset = kFacesOffset + kFaceRecords * kFaceRecordSize;  // 23,086
inline constexpr std::size_t kFirstSetOffset = kSineOffset + 2 * kSineEntries;             // 23,806
inline constexpr std::size_t kPictureOffset = 77480;  // behind the Font with the stored set sizes

// The stored bitmap sizes (rows x columns) of the two sets.
struct BitmapSize {
  int rows;
  int columns;
};
inline constexpr std::array<BitmapSize, 6> kFirstSetSizes{
    {{55, 64}, {55, 64}, {55, 64}, {55, 64}, {55, 64}, {55, 64}}};
inline constexpr std::array<BitmapSize, 6> kSecondSetSizes{
    {{52, 68}, {60, 75}, {76, 69}, {67, 68}, {79, 78}, {71, 64}}};

// A face record: count byte, normal, four vertices, then reserved bytes.
struct FaceRecord {
  std::uint8_t count;
  std::array<std::int16_t, 3> normal;
  std::array<std::array<std::int16_t, 3>, 4> vertex;
};

// The box: six quads, outward normals of length 100.
inline constexpr std::array<FaceRecord, 6> kBoxFaces{{
    {4, {0, 0, -100}, {{{-10, -14, -10}, {-10, 6, -10}, {10, 6, -10}, {10, -14, -10}}}},
    {4, {100, 0, 0}, {{{10, 6, -10}, {10, 6, 10}, {10, -14, 10}, {10, -14, -10}}}},
    {4, {0, 100, 0}, {{{-10, 6, -10}, {-10, 6, 10}, {10, 6, 10}, {10, 6, -10}}}},
    {4, {-100, 0, 0}, {{{-10, 6, -10}, {-10, -14, -10}, {-10, -14, 10}, {-10, 6, 10}}}},
    {4, {0, 0, 100}, {{{-10, -14, 10}, {10, -14, 10}, {10, 6, 10}, {-10, 6, 10}}}},
    {4, {0, -100, 0}, {{{-10, -14, 10}, {-10, -14, -10}, {10, -14, -10}, {10, -14, 10}}}},
}};

}  // namespace tar::formats::layout
