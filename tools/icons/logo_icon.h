// The program's icon: a square of the show's logo picture, scaled down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/builder/image.h"

namespace tar::tools {

// A square of the logo: `size` from (x, y), in logo pixels.
struct IconSquare {
  int x = 0, y = 0, size = 0;
};

// The part of the logo the icon shows: the planet under the title's first
// letters, over the hills.
IconSquare logoIconSquare();

// `square` of `logo` through `palette`, scaled to `size` x `size` by area
// averaging (in 8-bit RGB, row by row).
std::vector<std::uint8_t> logoIcon(const Image& logo, const Palette& palette, IconSquare square,
                                   int size);

// Writes an 8-bit RGB PNG; an error message, or empty.
std::string writeRgbPng(const std::string& path, int width, int height,
                        const std::vector<std::uint8_t>& rgb);

}  // namespace tar::tools
