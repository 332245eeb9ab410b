#include "tools/builder/sections.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "formats/layout.h"
#include "tools/builder/byte_writer.h"

namespace tar::tools {
namespace layout = formats::layout;

namespace {
constexpr std::uint16_t kHeaderParagraphs = 2;  // 32-byte header
constexpr std::uint16_t kExtraParagraphs = 0x20;
constexpr std::uint16_t kStackPointer = 0x3A00;  // inside image + extra memory
}  // namespace

const char* LoadImageMessage() {
  return "This file holds the data of the Tarmelion native program; run that instead.";
}

std::vector<std::uint8_t> BuildLoadImage() {
  ByteWriter w;
  w.Text("MZ");
  w.U16(layout::kLoadImageLastPageBytes);
  w.U16(layout::kLoadImagePages);
  w.U16(0);  // relocations
  w.U16(kHeaderParagraphs);
  w.U16(kExtraParagraphs);  // minimum extra memory
  w.U16(kExtraParagraphs);  // maximum extra memory
  w.U16(0);                 // SS (relative to the load module)
  w.U16(kStackPointer);     // SP
  w.U16(0);                 // checksum
  w.U16(0);                 // IP
  w.U16(0);                 // CS
  w.U16(0x1C);              // relocation table offset
  w.U16(0);                 // overlay
  w.Zeros(kHeaderParagraphs * 16 - w.size());

  // The code: DS = CS, print the message, exit with status 0.
  const std::uint8_t code[] = {
      0x8C, 0xC8,        // mov ax, cs
      0x8E, 0xD8,        // mov ds, ax
      0xBA, 0x10, 0x00,  // mov dx, 0010h (the message)
      0xB4, 0x09,        // mov ah, 09h
      0xCD, 0x21,        // int 21h
      0xB8, 0x00, 0x4C,  // mov ax, 4C00h
      0xCD, 0x21,        // int 21h
  };
  static_assert(sizeof code == 0x10);
  w.Bytes(code);
  w.Text(LoadImageMessage());
  w.Text("\r\n$");
  w.Zeros(layout::kLoadImageSize - w.size());
  return w.Take();
}

std::vector<std::uint8_t> BuildPlayerImage() {
  ByteWriter w;
  // Tag, header length, then the engine's name and version as text.
  const char name[] = "Tarmelion native module engine";
  w.Text("TPLY");
  w.U16(1);  // header layout version
  w.U8(1);   // engine version major
  w.U8(0);   // engine version minor
  w.U16(static_cast<std::uint16_t>(sizeof name - 1));
  w.Text(name);
  w.U8(0);
  w.Zeros(layout::kPlayerImageSize - w.size());
  return w.Take();
}

std::vector<std::uint8_t> BuildFaceRecords() {
  ByteWriter w;
  for (const auto& face : layout::kBoxFaces) {
    w.U8(face.count);
    for (auto c : face.normal) w.S16(c);
    for (const auto& v : face.vertex)
      for (auto c : v) w.S16(c);
    // Reserved: the same bytes in every record.
    w.Zeros(layout::kFaceReservedSize);
  }
  return w.Take();
}

std::vector<std::int16_t> SineValues() {
  std::vector<std::int16_t> v(layout::kSineEntries);
  for (int d = 0; d < layout::kSineEntries; ++d) {
    const double exact = 255.0 * std::sin(d * std::numbers::pi / 180.0);
    v[d] = static_cast<std::int16_t>(std::lround(exact));
  }
  // 255 x 1/2 lies exactly between two integers; the table stores these.
  v[30] = 127;
  v[150] = 128;
  v[210] = -128;
  v[330] = -128;
  return v;
}

std::vector<std::uint8_t> BuildSineTable() {
  ByteWriter w;
  for (auto s : SineValues()) w.S16(s);
  return w.Take();
}

}  // namespace tar::tools
