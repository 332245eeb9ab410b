/*
 * Cuts a square out of the palette-based logo, scales it by area averaging into packed RGB bytes,
 * and writes such bytes as a PNG through libpng. The square, the scaled pixels and the file are
 * separate steps that share no state. The writer reads width * height * 3 bytes, which is what the
 * scaler returns for a square icon.
 */
#include "tools/icons/logo_icon.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tar::tools {

IconSquare logoIconSquare() { return {15, 61, 52}; }

std::vector<std::uint8_t> logoIcon(const Image& logo, const Palette& palette, IconSquare square,
                                   int size) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  // Each icon pixel averages the logo pixels it covers, weighted by how much
  // of each it covers (in 1/size of a logo pixel).
  const int n = square.size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      long sum[3] = {0, 0, 0};
      long weight = 0;
      // The icon pixel spans [x*n, (x+1)*n) in units of 1/size logo pixel.
      for (int ly = y * n / size; ly * size < (y + 1) * n; ++ly) {
        // The overlap of logo row ly with the icon pixel. For n = 52 and size = 16, the first icon
        // pixel spans 0..52, covering rows 0 to 2 with 16 each and row 3 with 4. The overlaps add
        // up to n on each axis.
        const int wy = std::min((ly + 1) * size, (y + 1) * n) - std::max(ly * size, y * n);
        for (int lx = x * n / size; lx * size < (x + 1) * n; ++lx) {
          const int wx = std::min((lx + 1) * size, (x + 1) * n) - std::max(lx * size, x * n);
          const Rgb c = palette[logo.at(square.x + lx, square.y + ly)];
          const long w = static_cast<long>(wx) * wy;
          // Stretches components of 0..63 to 0..255: 63 gives 252 + 3.
          sum[0] += w * (c.r * 4 + c.r / 16);
          sum[1] += w * (c.g * 4 + c.g / 16);
          sum[2] += w * (c.b * 4 + c.b / 16);
          weight += w;
        }
      }
      for (int k = 0; k < 3; ++k) {
        rgb[(static_cast<std::size_t>(y) * size + x) * 3 + k] =
            static_cast<std::uint8_t>((sum[k] + weight / 2) / weight);
      }
    }
  }
  return rgb;
}

std::string writeRgbPng(const std::string& path, int width, int height,
                        const std::vector<std::uint8_t>& rgb) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return path + ": cannot create";
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return path + ": libpng failed to start";
  }
  // Errors in the libpng calls below jump back here, so this must come before them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return path + ": libpng failed to write";
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}

}  // namespace tar::tools
