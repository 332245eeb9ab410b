/*
 * Encodes an RGB picture as a PNG through libpng, sending the bytes to an OutputFile. writePng
 * opens the output, encodePng checks the picture and turns failures into HostFailure, and encode
 * makes the libpng calls in between. Only writePng commits, after encoding has succeeded;
 * encodePng leaves that to its caller.
 */
#include "host/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "host/host_failure.h"

namespace tar::host {
namespace {

// Kept free of C++ objects with destructors: libpng reports errors by longjmp.
bool encode(OutputFile& file, const Image& image, hostkit::Size ppu, std::string& error) {
  png_structp png = png_create_write_struct(
      PNG_LIBPNG_VER_STRING, &error,
      [](png_structp p, png_const_charp message) {
        *static_cast<std::string*>(png_get_error_ptr(p)) = message;
        png_longjmp(p, 1);
      },
      nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Errors raised from here on jump back to this point and take the cleanup branch, so both
  // structs are freed on failure too.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t size) {
        // A failed write leaves through png_error, since the callback has no return value to
        // report it with.
        if (!static_cast<OutputFile*>(png_get_io_ptr(p))->write({data, size})) {
          png_error(p, "write failed");
        }
      },
      [](png_structp) {});
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, static_cast<png_uint_32>(ppu.width), static_cast<png_uint_32>(ppu.height),
               PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(image.rgb.data() + y * stride));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void encodePng(OutputFile& file, const Image& image, hostkit::Size pixelsPerUnit) {
  // encode reads height rows of width * 3 bytes unchecked, so the buffer must fit exactly: 320x200
  // needs 192000 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    throw HostFailure(file.path().string() + ": no picture to write");
  }
  std::string error;
  if (!encode(file, image, pixelsPerUnit, error)) {
    // A write that failed says why itself; libpng's words are for the rest.
    if (file.failed()) throw HostFailure(file.path().string() + ": " + file.error());
    // The text stays empty when libpng returned a null struct without calling the error handler.
    throw HostFailure(file.path().string() + ": PNG encoding failed (" +
                      (error.empty() ? "out of memory" : error) + ")");
  }
}

void writePng(const std::filesystem::path& path, const Image& image, hostkit::Size pixelsPerUnit) {
  OutputFile file(path);
  encodePng(file, image, pixelsPerUnit);
  file.commit();
}

}  // namespace tar::host
