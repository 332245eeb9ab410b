// An 8-bit indexed image and the 6-bit colour palette it is shown through.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tar::tools {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;  // 0..63
  bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 256>;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row by row

  Image() = default;
  Image(int w, int h, std::uint8_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A bitmap of a set, with the name the previews give it.
struct NamedImage {
  std::string name;
  Image image;    // as stored
  Image upright;  // as seen on its face of the box (before the square stretch)
};

}  // namespace tar::tools
