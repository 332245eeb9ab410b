// The CPU path's pixels are the scaler's: what it paints into a window
// surface matches the Resampler's reference output, placed where
// pictureRect puts it, with black around it.
#include "host/cpu_presenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/scaler.h"

namespace tar::host {
namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

SurfacePtr makeSurface(int w, int h, std::uint32_t format) {
  return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
}

platform::Picture picture(int w, int h, std::uint8_t misc = 0x63) {
  platform::Picture p;
  p.width = w;
  p.height = h;
  p.miscOutput = misc;
  p.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* q = &p.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      q[0] = static_cast<std::uint8_t>(x * 7 + y);
      q[1] = static_cast<std::uint8_t>(y * 13);
      q[2] = static_cast<std::uint8_t>((x ^ y) * 3);
    }
  }
  return p;
}

void rgbAt(const SDL_Surface& s, int x, int y, std::uint8_t out[3]) {
  const auto* row =
      static_cast<const std::uint8_t*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch;
  std::uint32_t v = 0;
  std::memcpy(&v, row + x * 4, 4);
  SDL_GetRGB(v, s.format, &out[0], &out[1], &out[2]);
}

TEST(CpuPresenter, PaintsTheScalersPicturesInPlaceOnBlack) {
  const struct {
    int pw, ph, sw, sh;
    std::uint8_t misc;
    bool square;
    std::uint32_t format;
  } cases[] = {
      {320, 200, 960, 720, 0x63, false, SDL_PIXELFORMAT_RGB888},     // the default window
      {320, 200, 1024, 768, 0x63, false, SDL_PIXELFORMAT_BGRA8888},  // another channel order
      {320, 200, 1000, 640, 0x63, false, SDL_PIXELFORMAT_ARGB8888},  // bars left and right
      {320, 200, 800, 900, 0x63, false, SDL_PIXELFORMAT_RGB888},     // bars above and below
      {320, 200, 961, 601, 0x63, true, SDL_PIXELFORMAT_RGB888},      // square pixels
      {320, 200, 960, 720, 0x33, false, SDL_PIXELFORMAT_RGB888},     // n: the 480-line size
      {320, 200, 960, 720, 0xA3, false, SDL_PIXELFORMAT_RGB888},     // 350 lines: cut off
      {720, 400, 960, 720, 0x63, false, SDL_PIXELFORMAT_RGB888},     // text mode
      {720, 400, 640, 480, 0x63, false, SDL_PIXELFORMAT_ABGR8888},   // made smaller
      {320, 200, 320, 240, 0x63, false, SDL_PIXELFORMAT_RGB888},     // barely enlarged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.pw << "x" << c.ph << " in " << c.sw << "x" << c.sh << " misc " << int(c.misc)
                 << " " << SDL_GetPixelFormatName(c.format));
    const auto source = picture(c.pw, c.ph, c.misc);
    auto surface = makeSurface(c.sw, c.sh, c.format);
    ASSERT_TRUE(surface) << SDL_GetError();
    // Whatever was there before goes.
    SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 200, 100, 50));
    SurfacePainter painter(ScaleMode::Crisp, c.square);
    SDL_Rect changed{};
    ASSERT_TRUE(painter.paint(surface.get(), source, changed)) << SDL_GetError();
    EXPECT_EQ(changed.w, c.sw);
    EXPECT_EQ(changed.h, c.sh);

    const Rect r = pictureRect({c.sw, c.sh}, {c.pw, c.ph}, c.square, c.misc);
    Resampler reference(c.pw, c.ph, r.width, r.height);
    Image expected;
    reference.run(source.rgb.data(), expected);
    int worst = 0, outsideLit = 0;
    for (int y = 0; y < c.sh; ++y) {
      for (int x = 0; x < c.sw; ++x) {
        std::uint8_t got[3];
        rgbAt(*surface, x, y, got);
        const int ix = x - r.x, iy = y - r.y;
        if (ix < 0 || iy < 0 || ix >= r.width || iy >= r.height) {
          outsideLit += got[0] || got[1] || got[2];
          continue;
        }
        const std::uint8_t* want = &expected.rgb[(static_cast<std::size_t>(iy) * r.width + ix) * 3];
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(got[k] - want[k]));
      }
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(outsideLit, 0);
  }
}

// Nearest at whole factors is plain repetition, as the scaler's own.
TEST(CpuPresenter, NearestAtWholeFactorsRepeatsPixels) {
  for (const auto [pw, ph, sw, sh] :
       {std::array{320, 200, 960, 600}, std::array{720, 400, 1440, 800}}) {
    const auto source = picture(pw, ph);
    auto surface = makeSurface(sw, sh, SDL_PIXELFORMAT_RGB888);
    SurfacePainter painter(ScaleMode::Nearest, true);
    SDL_Rect changed{};
    ASSERT_TRUE(painter.paint(surface.get(), source, changed));
    Image expected;
    prescale(source.rgb.data(), pw, ph, sw / pw, sh / ph, expected);
    int differing = 0;
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) {
        std::uint8_t got[3];
        rgbAt(*surface, x, y, got);
        differing +=
            std::memcmp(got, &expected.rgb[(static_cast<std::size_t>(y) * sw + x) * 3], 3) != 0;
      }
    }
    EXPECT_EQ(differing, 0) << pw << "x" << ph;
  }
}

// The borders are cleared when the picture's place changes, and only then:
// the next present sends the picture's rectangle alone.
TEST(CpuPresenter, ClearsBordersOnlyWhenThePlaceChanges) {
  auto surface = makeSurface(1000, 720, SDL_PIXELFORMAT_RGB888);
  SurfacePainter painter(ScaleMode::Crisp, false);
  SDL_Rect changed{};
  const auto mode13 = picture(320, 200);
  ASSERT_TRUE(painter.paint(surface.get(), mode13, changed));
  const SDL_Rect marker{2, 2, 4, 4};  // in the bar on the left
  const Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
  SDL_FillRect(surface.get(), &marker, white);
  auto markerStays = [&] {
    std::uint8_t got[3];
    rgbAt(*surface, 3, 3, got);
    return got[0] == 255 && got[1] == 255 && got[2] == 255;
  };

  ASSERT_TRUE(painter.paint(surface.get(), mode13, changed));
  EXPECT_TRUE(markerStays());
  EXPECT_EQ(changed.x, 20);
  EXPECT_EQ(changed.w, 960);
  EXPECT_EQ(changed.h, 720);

  // n's timing register value: a shorter picture, the borders cleared.
  ASSERT_TRUE(painter.paint(surface.get(), picture(320, 200, 0x33), changed));
  EXPECT_FALSE(markerStays());
  EXPECT_EQ(changed.w, 1000);

  // After forget() (a resize, an expose) everything is drawn again.
  SDL_FillRect(surface.get(), &marker, white);
  painter.forget();
  ASSERT_TRUE(painter.paint(surface.get(), picture(320, 200, 0x33), changed));
  EXPECT_FALSE(markerStays());
}

}  // namespace
}  // namespace tar::host
