// Reads a whole program file the way the show's reader does and reports
// every layout rule it breaks, with where each section was found.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/builder/image.h"

namespace tar::tools {

struct LayoutReport {
  std::vector<std::string> errors;
  std::size_t load_image = 0;      // L, where the appended data starts
  std::size_t after_font = 0;      // appended offset behind the Font
  std::size_t picture_blocks = 0;  // 16-byte blocks read
  std::size_t module_offset = 0;   // appended offset of the module
  std::size_t module_size = 0;
  std::array<int, 2> bitmap_counts{};
  std::array<std::size_t, 2> bitmap_pixels{};
  std::vector<std::uint8_t> font_sheet;       // 90 x 44 as read
  Palette palette{};                          // the colour map >> 2
  std::vector<std::uint8_t> pixels;           // the decoded picture
  std::vector<std::uint8_t> picture_section;  // the FORM bytes as stored
};

LayoutReport CheckProgramFile(const std::vector<std::uint8_t>& file);

}  // namespace tar::tools
