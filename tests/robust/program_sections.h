// Where each section of a program file starts, found the way the reader
// walks it (the header's length, fixed sizes, the sets' sizes, the picture's
// end block and the "!!" behind the free text). For cutting files apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/layout.h"

namespace tar::robust {

struct Section {
  std::string what;  // as the reader names it in "the file ends inside ..."
  std::size_t start;
  std::size_t end;  // one past the last byte
};

inline std::optional<std::vector<Section>> FindSections(const std::vector<std::uint8_t>& file) {
  namespace layout = formats::layout;
  const auto word = [&](std::size_t at) -> std::optional<std::uint16_t> {
    if (at + 2 > file.size()) return std::nullopt;
    return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
  };
  std::vector<Section> sections;
  const auto add = [&](const char* what, std::size_t start, std::size_t end) {
    sections.push_back({what, start, end});
    return end;
  };
  const auto lastPage = word(2), pages = word(4);
  if (!lastPage || !pages || *pages == 0) return std::nullopt;
  std::size_t at = add("the executable header", 0, 6);
  at = add("the load image", at, layout::LoadImageLength(*lastPage, *pages));
  at = add("the player image", at, at + layout::kPlayerImageSize);
  at = add("the face records", at, at + layout::kFaceRecords * layout::kFaceRecordSize);
  at = add("the sine table", at, at + 2 * layout::kSineEntries);
  for (const char* set : {"the first bitmap set", "the second bitmap set"}) {
    std::size_t p = at;
    for (;;) {
      const auto rows = word(p);
      if (!rows) return std::nullopt;
      if (*rows == layout::kBitmapSetEnd) break;
      const auto columns = word(p + 2);
      if (!columns) return std::nullopt;
      p += 4 + std::size_t(*rows & 0xFF) * (*columns & 0xFF);
    }
    at = add(set, at, p + 2);
  }
  at = add("the font sheet", at, at + layout::kFontSheetSize);
  std::size_t q = at;
  for (;; q += layout::kPictureBlock) {
    if (q + layout::kPictureBlock > file.size()) return std::nullopt;
    if (file[q + 14] == layout::kMarkS && file[q + 15] == layout::kMarkP) break;
  }
  at = add("the logo picture", at, q + layout::kPictureBlock);
  std::size_t t = at;
  for (;; t += 2) {
    const auto w = word(t);
    if (!w) return std::nullopt;
    if (*w == 0x2121) break;
  }
  at = add("the text behind the logo picture (no \"!!\" ends it)", at, t + 2);
  add("the music module", at, file.size());
  return sections;
}

}  // namespace tar::robust
