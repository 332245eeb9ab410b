// What the window draws of its own (the overlay, the panels) is drawn into
// an RGBA image in host memory: 8 bits a component in the byte order red,
// green, blue, alpha (SDL_PIXELFORMAT_RGBA32), rows top to bottom. Every
// drawing call clips to the image.
#pragma once

#include <cstdint>
#include <vector>

#include "hostkit/geometry.h"

namespace tar::host {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4

  Canvas() = default;
  Canvas(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4) {}

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rgba at(int x, int y) const {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  void set(int x, int y, Rgba c) {
    if (!contains(x, y)) return;
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }
  // The part of `r` inside the image.
  hostkit::Rect clip(const hostkit::Rect& r) const;
  void fill(const hostkit::Rect& r, Rgba c);
  // The outline of `r`, `thickness` pixels inside it.
  void frame(const hostkit::Rect& r, Rgba c, int thickness = 1);
  void clear(Rgba c) { fill({0, 0, width, height}, c); }
};

// An image drawn over the window's output at (x, y), in output pixels,
// through its alpha (straight, not premultiplied): the overlay.
struct OverlayImage {
  Canvas image;
  int x = 0, y = 0;
};

// Blends the pixel `over` onto the 8-bit components at `under`.
inline std::uint8_t blendComponent(std::uint8_t under, std::uint8_t over, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

}  // namespace tar::host
