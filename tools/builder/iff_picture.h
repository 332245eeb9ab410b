// The logo as an IFF FORM of type "PBM ": BMHD, CMAP and a ByteRun1 BODY
// with each row encoded on its own, followed by the "SP" run, the free text
// and its "!!" end, all laid out for the reader's 16-byte block scan.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/builder/bitmap_set.h"
#include "tools/builder/image.h"

namespace tar::tools {

// The 8-bit colour map value whose top six bits give back `c` (0..63).
constexpr std::uint8_t Cmap8(std::uint8_t c) { return static_cast<std::uint8_t>(c * 4 + c / 16); }

// The FORM alone (320 x 200), rows re-encoded where the section rules need it.
EncodedSection BuildPictureForm(const Image& logo, const Palette& palette);

// The whole picture section as stored: FORM, "SP" run, free text, "!!".
EncodedSection BuildPictureSection(const Image& logo, const Palette& palette,
                                   std::string_view free_text);

// The first rule the FORM bytes break, or an empty string. Offsets are from
// the start of the section.
std::string PictureFormProblem(const std::vector<std::uint8_t>& form, std::size_t* offset);

}  // namespace tar::tools
