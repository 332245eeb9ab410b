/*
 * Builds a synthetic program file in memory and writes files into a temporary folder for tests.
 * The constructor fills the sections with formula bytes; a test may then alter a field, and
 * SectionOffsets and FileBytes work from the fields as they stand. Those two must agree on the
 * order and size of the sections, so a change to one needs the same change in the other.
 */
#include "program_file_writer.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace tar::resources::testing {

namespace {
void PutWord(Bytes& out, std::uint16_t w) {
  out.push_back(static_cast<std::uint8_t>(w));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}
void PutLong(Bytes& out, std::uint32_t v) {  // IFF lengths are big-endian
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
void PutText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}
}  // namespace

// The k / 251 term breaks the 256-byte cycle of k * 11: for bitmap 0, pixel 0 is 0 and pixel 256
// is 2816 + 1, stored as 1.
std::uint8_t BitmapPixel(int bitmap, std::size_t k) {
  return static_cast<std::uint8_t>(bitmap * 37 + k * 11 + k / 251);
}

std::uint8_t FontSheetByte(std::size_t k) { return static_cast<std::uint8_t>(k * 7 + k / 90); }

// Integer division gives bands 128 pixels wide: x = 64 yields y, x = 128 yields 50 + y, x = 256
// yields 100 + y, all modulo 256.
std::uint8_t LogoPixel(int x, int y) { return static_cast<std::uint8_t>(x / 128 * 50 + y); }

// Each row: five repeat runs of 64 pixels (control -63).
Bytes LogoBody(int rows) {
  Bytes body;
  for (int y = 0; y < rows; ++y) {
    for (int run = 0; run < 5; ++run) {
      // ByteRun1 repeats the next byte 1 + 63 = 64 times, so a row of 320 pixels takes 10 bytes.
      body.push_back(0xC1);
      body.push_back(LogoPixel(run * 64, y));
    }
  }
  return body;
}

Bytes PictureSection(const std::vector<std::pair<std::string, Bytes>>& chunks) {
  Bytes form;
  PutText(form, "PBM ");
  for (const auto& [id, data] : chunks) {
    PutText(form, id);
    PutLong(form, static_cast<std::uint32_t>(data.size()));
    form.insert(form.end(), data.begin(), data.end());
    // An odd chunk gets a pad byte that its own length leaves out but the FORM length below
    // includes.
    if (data.size() % 2) form.push_back(0);
  }
  Bytes section;
  PutText(section, "FORM");
  PutLong(section, static_cast<std::uint32_t>(form.size()));
  section.insert(section.end(), form.begin(), form.end());
  while (section.size() % 16) section.push_back(0);
  // No block may end in SP before the closing block is added, so that block stays the only one
  // with this ending.
  for (std::size_t k = 0; k + 16 <= section.size(); k += 16) {
    if (section[k + 14] == 'S' && section[k + 15] == 'P')
      throw std::logic_error("block ends in SP");
  }
  for (int i = 0; i < 8; ++i) PutText(section, "SP");
  return section;
}

std::vector<std::pair<std::string, Bytes>> LogoChunks(int bodyRows) {
  Bytes bmhd(20, 0);
  Bytes cmap(768);
  for (std::size_t k = 0; k < cmap.size(); ++k) cmap[k] = static_cast<std::uint8_t>(k);
  return {{"BMHD", bmhd}, {"CMAP", cmap}, {"BODY", LogoBody(bodyRows)}};
}

ProgramFile::ProgramFile() : player(22684), font(3960) {
  for (std::size_t k = 0; k < player.size(); ++k) player[k] = static_cast<std::uint8_t>(k % 199);
  for (std::size_t k = 0; k < font.size(); ++k) font[k] = FontSheetByte(k);
  for (int f = 0; f < 6; ++f) {
    FaceEntry& face = faces[f];
    face.normal = {static_cast<std::int16_t>(100 * f), static_cast<std::int16_t>(-f), -100};
    for (int v = 0; v < 4; ++v) {
      face.vertex[v] = {static_cast<std::int16_t>(f * 10 + v),
                        static_cast<std::int16_t>(-f * 10 - v),
                        static_cast<std::int16_t>(1000 * v - 1)};
    }
  }
  // 97 and 511 share no factor and 360 is below 511, so no two degrees get the same value; the
  // range is -255 to 255.
  for (int d = 0; d < 360; ++d) sine[d] = static_cast<std::int16_t>(d * 97 % 511 - 255);
  module.resize(1000);
  for (std::size_t k = 0; k < module.size(); ++k) module[k] = static_cast<std::uint8_t>(k * 3 + 1);
}

long ProgramFile::LoadImageLength() const {
  // A lastPageBytes of 0 means a full last page: with 3 pages it gives 1024 + 512 = 1536, as 512
  // does. With zero pages the sum goes negative, which the signed type can hold.
  return (long{pages} - 1) * 512 + (lastPageBytes == 0 ? 512 : long{lastPageBytes});
}

Bytes ProgramFile::BitmapSetSection(const std::vector<BitmapShape>& set, int setIndex) const {
  Bytes out;
  for (std::size_t b = 0; b < set.size(); ++b) {
    PutWord(out, set[b].rows);
    PutWord(out, set[b].columns);
    // Only the low bytes of the sizes count here: a bitmap of 256 rows by 1 column keeps its size
    // words but has no pixels.
    const std::size_t n = std::size_t(set[b].rows % 256) * (set[b].columns % 256);
    for (std::size_t k = 0; k < n; ++k) out.push_back(BitmapPixel(setIndex * 10 + int(b), k));
  }
  PutText(out, "SP");
  return out;
}

ProgramFile::Offsets ProgramFile::SectionOffsets() const {
  Offsets o{};
  // FileBytes writes the six header bytes whatever length they state, so the player never starts
  // before 6.
  o.player = static_cast<std::size_t>(std::max(LoadImageLength(), 6L));
  o.faces = o.player + player.size();
  // A face record is 1 count byte, 6 normal bytes, 24 vertex bytes and 36 filler bytes: 67.
  o.sine = o.faces + 6 * 67;
  o.firstSet = o.sine + 720;
  o.secondSet = o.firstSet + BitmapSetSection(firstSet, 0).size();
  o.font = o.secondSet + BitmapSetSection(secondSet, 1).size();
  o.picture = o.font + font.size();
  o.freeText = o.picture + picture.size();
  o.module = o.freeText + freeText.size();
  o.end = o.module + module.size();
  return o;
}

Bytes ProgramFile::FileBytes() const {
  Bytes out = {'M', 'Z'};
  PutWord(out, lastPageBytes);
  PutWord(out, pages);
  out.resize(SectionOffsets().player, 0x90);
  out.insert(out.end(), player.begin(), player.end());
  for (const FaceEntry& face : faces) {
    out.push_back(face.count);
    for (std::int16_t c : face.normal) PutWord(out, static_cast<std::uint16_t>(c));
    for (const auto& v : face.vertex) {
      for (std::int16_t c : v) PutWord(out, static_cast<std::uint16_t>(c));
    }
    out.insert(out.end(), 36, 0xEE);
  }
  for (std::int16_t s : sine) PutWord(out, static_cast<std::uint16_t>(s));
  for (int set = 0; set < 2; ++set) {
    const Bytes section = BitmapSetSection(set == 0 ? firstSet : secondSet, set);
    out.insert(out.end(), section.begin(), section.end());
  }
  for (const Bytes* part : {&font, &picture, &freeText, &module}) {
    out.insert(out.end(), part->begin(), part->end());
  }
  return out;
}

TempDir::TempDir() {
  std::random_device seed;
  path_ = std::filesystem::temp_directory_path() /
          ("tar-resources-" + std::to_string(seed()) + "-" + std::to_string(seed()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing; an exception leaving the
  // destructor would end the test program.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const Bytes& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tar::resources::testing
