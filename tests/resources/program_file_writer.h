// A small writer of program files for the reader's tests: every section is a
// plain field, so a test can break exactly one rule.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tar::resources::testing {

using Bytes = std::vector<std::uint8_t>;

struct FaceEntry {
  std::uint8_t count = 4;
  std::array<std::int16_t, 3> normal{};
  std::array<std::array<std::int16_t, 3>, 4> vertex{};
};

struct BitmapShape {
  std::uint16_t rows;
  std::uint16_t columns;
};

// Pixel k of bitmap b of a set: distinct enough to catch misplaced bytes.
std::uint8_t BitmapPixel(int bitmap, std::size_t k);
// Sheet byte k of the font.
std::uint8_t FontSheetByte(std::size_t k);
// Pixel (x, y) of the test logo and its ByteRun1 body for `rows` rows.
std::uint8_t LogoPixel(int x, int y);
Bytes LogoBody(int rows = 200);

// A picture section: FORM "PBM " with its chunks (given as id and data),
// padded with zeros to whole 16-byte blocks, then one block of "SP" pairs.
Bytes PictureSection(const std::vector<std::pair<std::string, Bytes>>& chunks);
// The usual chunks: BMHD, CMAP with byte k = k mod 256, BODY.
std::vector<std::pair<std::string, Bytes>> LogoChunks(int bodyRows = 200);

struct ProgramFile {
  std::uint16_t lastPageBytes = 247;
  std::uint16_t pages = 29;
  Bytes player;  // 22,684 bytes
  std::array<FaceEntry, 6> faces;
  std::array<std::int16_t, 360> sine{};
  std::vector<BitmapShape> firstSet{{55, 64}, {55, 64}, {55, 64}, {55, 64}, {55, 64}, {55, 64}};
  std::vector<BitmapShape> secondSet{{52, 68}, {60, 75}, {76, 69}, {67, 68}, {79, 78}, {71, 64}};
  Bytes font;  // 3,960 bytes
  Bytes picture = PictureSection(LogoChunks());
  Bytes freeText = {'S', 'P', 'S', 'P', 'h', 'i', '!', '!'};
  Bytes module;

  ProgramFile();

  // Load-image length from the header fields (as the reader computes it).
  long LoadImageLength() const;
  Bytes BitmapSetSection(const std::vector<BitmapShape>& set, int setIndex) const;

  // Where each section starts in the file.
  struct Offsets {
    std::size_t player, faces, sine, firstSet, secondSet, font, picture, freeText, module, end;
  };
  Offsets SectionOffsets() const;
  Bytes FileBytes() const;
};

// A fresh directory under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const Bytes& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tar::resources::testing
