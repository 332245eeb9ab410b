// Reading a PNG back for a test: 8-bit RGB pixels and the pHYs chunk.
#pragma once

#include <png.h>

#include <cstdio>
#include <filesystem>

#include "host/image.h"

namespace tar::host {

struct PngRead {
  Image image;
  png_uint_32 ppuX = 0, ppuY = 0;
  int unit = -1;
  bool ok = false;
};

// Kept free of objects with destructors: libpng reports errors by longjmp.
inline bool decodePng(std::FILE* f, PngRead& r) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Any PNG into 8-bit RGB.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_palette_to_rgb(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  r.image = Image(static_cast<int>(png_get_image_width(png, info)),
                  static_cast<int>(png_get_image_height(png, info)));
  png_get_pHYs(png, info, &r.ppuX, &r.ppuY, &r.unit);
  for (int y = 0; y < r.image.height; ++y) {
    png_read_row(png, r.image.rgb.data() + static_cast<std::size_t>(y) * r.image.width * 3,
                 nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

inline PngRead readPng(const std::filesystem::path& path) {
  PngRead r;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return r;
  r.ok = decodePng(f, r);
  std::fclose(f);
  if (!r.ok) r = PngRead{};
  return r;
}

}  // namespace tar::host
