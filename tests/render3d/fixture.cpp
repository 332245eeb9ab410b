/*
 * Builds repeatable inputs for the renderer tests and moves pictures of palette indices to and
 * from PNG files. The model, sine table and bitmaps come from constants alone, so they are the
 * same in each world. The screen keeps two pages in one window vector: drawPageIndex picks the
 * page that drawing and RestoreSceneRect work on, and FlipPages toggles it, so a finished frame is
 * found on the other page. Guard bytes behind the window show whether drawing ran past its end.
 * PNG files store the indices themselves, so the viewing colours have no part in a comparison.
 */
#include "fixture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace tar::render3d::testing {

// Each face takes five entries, four corners and then the normal, so face f starts at 5 * f and
// its normal sits at 5 * f + 4 (entry 9 for face 1). The box is 20 units along each axis, but y
// runs from -14 to 6, which puts its centre at y = -4, not at the origin.
resources::PointSet BoxModel() {
  struct Face {
    std::array<std::int16_t, 3> normal;
    std::array<std::array<std::int16_t, 3>, 4> v;
  };
  static constexpr Face kFaces[6] = {
      {{0, 0, -100}, {{{-10, -14, -10}, {-10, 6, -10}, {10, 6, -10}, {10, -14, -10}}}},
      {{100, 0, 0}, {{{10, 6, -10}, {10, 6, 10}, {10, -14, 10}, {10, -14, -10}}}},
      {{0, 100, 0}, {{{-10, 6, -10}, {-10, 6, 10}, {10, 6, 10}, {10, 6, -10}}}},
      {{-100, 0, 0}, {{{-10, 6, -10}, {-10, -14, -10}, {-10, -14, 10}, {-10, 6, 10}}}},
      {{0, 0, 100}, {{{-10, -14, 10}, {10, -14, 10}, {10, 6, 10}, {-10, 6, 10}}}},
      {{0, -100, 0}, {{{-10, -14, 10}, {-10, -14, -10}, {10, -14, -10}, {10, -14, 10}}}},
  };
  resources::PointSet set;
  for (int f = 0; f < 6; ++f) {
    for (int i = 0; i < 5; ++i) {
      const auto& p = i < 4 ? kFaces[f].v[i] : kFaces[f].normal;
      set.x[5 * f + i] = p[0];
      set.y[5 * f + i] = p[1];
      set.z[5 * f + i] = p[2];
    }
  }
  return set;
}

resources::SineTable RoundedSineTable() {
  resources::SineTable t{};
  for (int d = 0; d < 360; ++d)
    t[d] = static_cast<std::int16_t>(std::lround(255.0 * std::sin(d * std::numbers::pi / 180.0)));
  // At 30, 150, 210 and 330 degrees 255 * sin is a tie at 127.5 or -127.5, and the last bit of the
  // computed sine would decide the rounding. Fixed entries keep the table, and so the pictures,
  // independent of the maths library. They are not symmetric: 127 at 30 but 128 at 150.
  t[30] = 127;
  t[150] = 128;
  t[210] = -128;
  t[330] = -128;
  t[0] = t[180] = 0;
  return t;
}

// Packs the six bitmaps row by row without gaps, at offsets 0, 120, 248, 374, 614 and 714. Bitmap
// i uses only the values 16 * i + 1 to 16 * i + 16, so a wrong pixel tells which bitmap it came
// from and 0 never occurs.
resources::BitmapSet SmallBitmaps() {
  static constexpr int kSizes[6][2] = {{12, 10}, {8, 16}, {14, 9}, {12, 20}, {10, 10}, {11, 15}};
  resources::BitmapSet set;
  std::size_t p = 0;
  for (int i = 0; i < 6; ++i) {
    const int rows = kSizes[i][0], cols = kSizes[i][1];
    set.offset[i] = static_cast<std::uint16_t>(p);
    set.rows[i] = static_cast<std::uint16_t>(rows);
    set.columns[i] = static_cast<std::uint16_t>(cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        set.pool[p++] =
            static_cast<std::uint8_t>(1 + 16 * i + ((r / 2 + c / 2) % 2) * 8 + (r + c) % 8);
  }
  // p is now 879, one past the last bitmap. Texture drawing can show the byte after a bitmap's
  // end, so it gets a value no bitmap contains.
  set.pool[p] = 0xFE;
  return set;
}

FakeScreen::FakeScreen() : window(PageTarget::kWindowSize + kGuardBytes, 0), background(64000) {
  std::fill(window.begin() + PageTarget::kWindowSize, window.end(), kGuardValue);
  // Tiles of 20 by 20 pixels alternate between 121 and 126, and columns divisible by 40 are one
  // lower. All of these lie above 113, the floor of DarkenSpan, so a shadow remains visible on any
  // of them.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      background[y * 320 + x] =
          static_cast<std::uint8_t>(((x / 20 + y / 20) % 2 ? 126 : 121) - (x % 40 == 0));
  // Components stay within 0..63, the range of a 6-bit VGA DAC.
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<std::uint8_t>(i % 64);
    palette[3 * i + 1] = static_cast<std::uint8_t>((i * 7) % 64);
    palette[3 * i + 2] = static_cast<std::uint8_t>((i * 13) % 64);
  }
}

PageTarget FakeScreen::DrawTarget() { return {window.data(), display::kPageOffset[drawPageIndex]}; }

// Copies only the scene rectangle, so pixels outside it keep what was drawn there. Both the right
// column and the bottom row are inclusive, hence the + 1 in the width and the <= in the loop.
void FakeScreen::RestoreSceneRect() {
  std::uint8_t* page = window.data() + display::kPageOffset[drawPageIndex];
  for (int y = display::kSceneTop; y <= display::kSceneBottom; ++y)
    std::memcpy(page + y * 320 + display::kSceneLeft,
                background.data() + y * 320 + display::kSceneLeft,
                display::kSceneRight - display::kSceneLeft + 1);
}

// Moves no pixels: the page just drawn stays readable as Page(drawPageIndex ^ 1), and the next
// frame draws over the older one.
void FakeScreen::FlipPages() {
  drawPageIndex ^= 1;
  ++flips;
}

const std::uint8_t* FakeScreen::Page(int index) const {
  return window.data() + display::kPageOffset[index];
}

void FakeScreen::CopyBackgroundToBothPages() {
  for (int i = 0; i < 2; ++i)
    std::memcpy(window.data() + display::kPageOffset[i], background.data(), background.size());
}

bool FakeScreen::GuardIntact() const {
  return std::all_of(window.begin() + PageTarget::kWindowSize, window.end(),
                     [](std::uint8_t b) { return b == kGuardValue; });
}

namespace {

// A viewing palette: colour index i as a distinct colour.
void ViewColour(int i, png_color& c) {
  if (i >= 113 && i <= 127) {  // the grey ramp the shadows darken through
    c.red = c.green = c.blue = static_cast<png_byte>(40 + (i - 113) * 12);
    return;
  }
  // Full-saturation HSV with h as the hue sector, 0 up to but not including 6. Since 137 and 360
  // share no factor, the 256 indices get 256 different hues. Index 1 gives h = 2.28, v = 0.487 and
  // x = 0.138, so case 2 yields red 0, green 124, blue 35.
  const double h = (i * 137) % 360 / 60.0;
  const double v = 0.45 + 0.55 * ((i % 16) / 15.0);
  const double x = v * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = v, g = x;
      break;
    case 1:
      r = x, g = v;
      break;
    case 2:
      g = v, b = x;
      break;
    case 3:
      g = x, b = v;
      break;
    case 4:
      r = x, b = v;
      break;
    default:
      r = v, b = x;
      break;
  }
  c.red = static_cast<png_byte>(r * 255);
  c.green = static_cast<png_byte>(g * 255);
  c.blue = static_cast<png_byte>(b * 255);
}

}  // namespace

bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this branch must release both the write
  // structures and the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i) ViewColour(i, colours[i]);
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

// The outputs are untouched when the file can't be opened or has the wrong format. A read error
// after the size is known can leave them changed although false is returned.
bool ReadPng(const std::string& path, std::vector<std::uint8_t>& pixels, int& width, int& height) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Only 8-bit palette images pass: one byte per pixel is what lets a row be read straight into
  // width bytes, without conversion to RGB.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  width = static_cast<int>(png_get_image_width(png, info));
  height = static_cast<int>(png_get_image_height(png, info));
  pixels.assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y)
    png_read_row(png, pixels.data() + static_cast<std::size_t>(y) * width, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

}  // namespace tar::render3d::testing
