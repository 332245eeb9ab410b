#include "tools/builder/icons.h"

#include <algorithm>
#include <cmath>

#include "tools/builder/preview.h"

namespace tar::tools {
namespace {

// The square, in the logo's pixels: the title's first letter above the
// planet. 320 x 200 fills a 4:3 screen, so a row stands 1.2 columns tall.
constexpr double kLeft = 0;
constexpr double kWidth = 116;
constexpr double kTop = 0;
constexpr double kHeight = kWidth / 1.2;

}  // namespace

std::vector<std::uint8_t> DrawIcon(const Image& logo, const Palette& palette, int size) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  const double sx = kWidth / size;
  const double sy = kHeight / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The area of the logo under this pixel, each logo pixel weighed by
      // how much of it lies there.
      const double x0 = kLeft + x * sx, x1 = x0 + sx;
      const double y0 = kTop + y * sy, y1 = y0 + sy;
      double sum[3] = {0, 0, 0};
      double total = 0;
      for (int ly = static_cast<int>(y0); ly < std::ceil(y1) && ly < logo.height; ++ly) {
        const double wy = std::min<double>(y1, ly + 1) - std::max<double>(y0, ly);
        for (int lx = static_cast<int>(x0); lx < std::ceil(x1) && lx < logo.width; ++lx) {
          const double w = wy * (std::min<double>(x1, lx + 1) - std::max<double>(x0, lx));
          const Rgb c = palette[logo.at(lx, ly)];
          sum[0] += w * c.r;
          sum[1] += w * c.g;
          sum[2] += w * c.b;
          total += w;
        }
      }
      for (int k = 0; k < 3; ++k) {
        // 6-bit levels to 8 bits as the DAC shows them.
        const double level = total > 0 ? sum[k] / total : 0;
        rgb[(static_cast<std::size_t>(y) * size + x) * 3 + k] =
            static_cast<std::uint8_t>(std::lround(std::min(255.0, level * 255.0 / 63.0)));
      }
    }
  }
  return rgb;
}

std::string WriteIcons(const std::string& dir, const Image& logo, const Palette& palette) {
  for (const int size : kIconSizes) {
    const std::string path = dir + "/icon-" + std::to_string(size) + ".png";
    const std::string error = WriteRgbPng(path, size, size, DrawIcon(logo, palette, size));
    if (!error.empty()) return error;
  }
  return {};
}

}  // namespace tar::tools
