/*
 * Turns palette images into PNG files and a music module into a WAV file. WritePng looks each
 * index up in the palette, widens the colour and hands the RGB rows to WriteRgbPng, which does the
 * libpng work; SideBySide and WithGreyRamp prepare a sheet or a palette beforehand. WriteModuleWav
 * plays the module into memory before it opens its output, because the WAV header holds the data
 * size. The writers return a message on failure.
 */
#include "tools/builder/preview.h"

#include <png.h>
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tar::tools {

std::string WriteRgbPng(const std::string& path, int width, int height,
                        const std::vector<std::uint8_t>& rgb) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return path + ": cannot create";
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return path + ": libpng failed to start";
  }
  // libpng reports an error by jumping back here, so this must be set before the calls that write.
  // The file handle was created earlier, so its destructor still closes the file on this return.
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

std::string WritePng(const std::string& path, const Image& img, const Palette& palette, int scale) {
  const int w = img.width * scale;
  const int h = img.height * scale;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = palette[img.at(x / scale, y / scale)];
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      // Widens 0..63 to 0..255 by repeating the top two bits at the bottom: 63 becomes 252 + 3 =
      // 255, and 32 becomes 128 + 2 = 130.
      p[0] = static_cast<std::uint8_t>(c.r * 4 + c.r / 16);
      p[1] = static_cast<std::uint8_t>(c.g * 4 + c.g / 16);
      p[2] = static_cast<std::uint8_t>(c.b * 4 + c.b / 16);
    }
  }
  return WriteRgbPng(path, w, h, rgb);
}

// Copies palette indices unchanged, so the images must share one palette. They align at the top,
// and the gap also runs around the edge: two 64-pixel images with a gap of 8 need 8 + 72 + 72 =
// 152 columns.
Image SideBySide(const std::vector<Image>& images, int gap, std::uint8_t background) {
  int w = gap, h = 0;
  for (const auto& i : images) {
    w += i.width + gap;
    h = std::max(h, i.height);
  }
  Image sheet(w, h + 2 * gap, background);
  int x0 = gap;
  for (const auto& i : images) {
    for (int y = 0; y < i.height; ++y)
      for (int x = 0; x < i.width; ++x) sheet.at(x0 + x, gap + y) = i.at(x, y);
    x0 += i.width + gap;
  }
  return sheet;
}

Palette WithGreyRamp(Palette p) {
  for (int i = 0; i < 64; ++i)
    p[i] = Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
               static_cast<std::uint8_t>(i)};
  return p;
}

namespace {
// WAV fields are little-endian; writing byte by byte gives that order on any host.
void PutU32(std::FILE* f, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}
void PutU16(std::FILE* f, std::uint16_t v) {
  std::fputc(v & 0xFF, f);
  std::fputc(v >> 8, f);
}
}  // namespace

std::string WriteModuleWav(const std::string& path, const std::vector<std::uint8_t>& module,
                           int max_seconds, double* seconds_out) {
  constexpr int kRateHz = 22050;
  xmp_context ctx = xmp_create_context();
  if (xmp_load_module_from_memory(ctx, module.data(), static_cast<long>(module.size())) != 0) {
    xmp_free_context(ctx);
    return "module: libxmp cannot load it";
  }
  if (xmp_start_player(ctx, kRateHz, XMP_FORMAT_MONO) != 0) {
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return "module: libxmp cannot start playing it";
  }
  std::vector<std::int16_t> pcm;
  xmp_frame_info fi;
  while (pcm.size() < static_cast<std::size_t>(max_seconds) * kRateHz) {
    if (xmp_play_frame(ctx) != 0) break;
    xmp_get_frame_info(ctx, &fi);
    // Tested before the copy, so the first frame of the repeat stays out of the recording.
    if (fi.loop_count > 0) break;
    const auto* s = static_cast<const std::int16_t*>(fi.buffer);
    pcm.insert(pcm.end(), s, s + fi.buffer_size / 2);
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  // Set before the file is opened, so the caller gets the length even if creating the file fails.
  if (seconds_out) *seconds_out = pcm.size() / double(kRateHz);

  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return path + ": cannot create";
  const auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
  std::fwrite("RIFF", 1, 4, f.get());
  // The 36 counts what follows this field besides the samples: 4 for WAVE, 24 for the format chunk
  // and 8 for the data chunk's header. One second of sound is 44,100 bytes, giving 44,136.
  PutU32(f.get(), 36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f.get());
  PutU32(f.get(), 16);
  PutU16(f.get(), 1);
  PutU16(f.get(), 1);
  PutU32(f.get(), kRateHz);
  PutU32(f.get(), kRateHz * 2);
  PutU16(f.get(), 2);
  PutU16(f.get(), 16);
  std::fwrite("data", 1, 4, f.get());
  PutU32(f.get(), bytes);
  for (auto s : pcm) PutU16(f.get(), static_cast<std::uint16_t>(s));
  if (std::ferror(f.get())) return path + ": write failed";
  return {};
}

}  // namespace tar::tools
