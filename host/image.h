// An RGB picture in host memory, 8 bits a component, rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

namespace tar::host {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {}
};

}  // namespace tar::host
