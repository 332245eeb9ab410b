// The CPU path's pixels are the scaler's: what it paints into a window
// surface matches the Resampler's reference output, placed where
// pictureRect puts it, with black around it.
#include "host/cpu_presenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "host/scaler.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "program_dir.h"
#include "show/program.h"
#include "show/show.h"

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
    std::vector<SDL_Rect> changed;
    ASSERT_TRUE(painter.paint(surface.get(), source, changed)) << SDL_GetError();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].w, c.sw);
    EXPECT_EQ(changed[0].h, c.sh);

    const hostkit::Rect r = pictureRect({c.sw, c.sh}, {c.pw, c.ph}, c.square, c.misc);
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
    std::vector<SDL_Rect> changed;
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
// the next present sends no more than the picture's rectangle.
TEST(CpuPresenter, ClearsBordersOnlyWhenThePlaceChanges) {
  auto surface = makeSurface(1000, 720, SDL_PIXELFORMAT_RGB888);
  SurfacePainter painter(ScaleMode::Crisp, false);
  std::vector<SDL_Rect> changed;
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
  EXPECT_TRUE(changed.empty());  // the same picture: nothing to send
  auto inverted = mode13;
  for (auto& v : inverted.rgb) v = static_cast<std::uint8_t>(~v);
  ASSERT_TRUE(painter.paint(surface.get(), inverted, changed));
  EXPECT_TRUE(markerStays());
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].x, 20);
  EXPECT_EQ(changed[0].w, 960);
  EXPECT_EQ(changed[0].h, 720);

  // n's timing register value: a shorter picture, the borders cleared.
  ASSERT_TRUE(painter.paint(surface.get(), picture(320, 200, 0x33), changed));
  EXPECT_FALSE(markerStays());
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].w, 1000);

  // After forget() (a resize, an expose) everything is drawn again.
  SDL_FillRect(surface.get(), &marker, white);
  painter.forget();
  ASSERT_TRUE(painter.paint(surface.get(), picture(320, 200, 0x33), changed));
  EXPECT_FALSE(markerStays());
}

std::span<const std::uint8_t> pixelsOf(const SDL_Surface& s) {
  return {static_cast<const std::uint8_t*>(s.pixels), static_cast<std::size_t>(s.pitch) * s.h};
}

// What a painter that draws only what changed leaves in its surface is what
// a painter that draws everything anew leaves there, and the rectangles it
// gives hold every pixel that changed.
class RedrawCheck {
 public:
  RedrawCheck(ScaleMode mode, int w, int h, std::uint32_t format)
      : part_(makeSurface(w, h, format)),
        whole_(makeSurface(w, h, format)),
        partly_(mode, false),
        wholly_(mode, false) {}

  // Paints `p` both ways; true when the surfaces agree.
  ::testing::AssertionResult paint(const platform::Picture& p) {
    const auto pixels = pixelsOf(*part_);
    before_.assign(pixels.begin(), pixels.end());
    const auto& before = before_;
    std::vector<SDL_Rect> changed;
    if (!partly_.paint(part_.get(), p, changed) || !wholly_.paint(whole_.get(), p, ignored_)) {
      return ::testing::AssertionFailure() << SDL_GetError();
    }
    wholly_.forget();
    const auto after = pixelsOf(*part_);
    if (!std::equal(after.begin(), after.end(), pixelsOf(*whole_).begin())) {
      return ::testing::AssertionFailure() << "not the picture a whole redraw paints";
    }
    long area = 0;
    for (const SDL_Rect& r : changed) area += static_cast<long>(r.w) * r.h;
    drawn_ += area;
    whole_area_ += static_cast<long>(part_->w) * part_->h;
    const std::size_t rowBytes = static_cast<std::size_t>(part_->w) * 4;
    for (int y = 0; y < part_->h; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * part_->pitch;
      if (std::memcmp(&before[row], &after[row], rowBytes) == 0) continue;
      for (int x = 0; x < part_->w; ++x) {
        if (std::memcmp(&before[row + x * 4], &after[row + x * 4], 4) == 0) continue;
        const bool sent = std::any_of(changed.begin(), changed.end(), [&](const SDL_Rect& r) {
          return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        });
        if (!sent) return ::testing::AssertionFailure() << "pixel " << x << "," << y << " not sent";
      }
    }
    return ::testing::AssertionSuccess();
  }
  // The share of the surface sent, over all paints.
  double sentShare() const { return whole_area_ ? double(drawn_) / whole_area_ : 0; }

 private:
  SurfacePtr part_, whole_;
  SurfacePainter partly_, wholly_;
  std::vector<SDL_Rect> ignored_;
  std::vector<std::uint8_t> before_;
  long drawn_ = 0, whole_area_ = 0;
};

void setPixel(platform::Picture& p, int x, int y, std::uint8_t value) {
  std::uint8_t* q = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
  q[0] = value;
  q[1] = static_cast<std::uint8_t>(value ^ 0x5A);
  q[2] = static_cast<std::uint8_t>(255 - value);
}

void fill(platform::Picture& p, int x0, int y0, int x1, int y1, std::uint8_t value) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) setPixel(p, x, y, static_cast<std::uint8_t>(value + x));
  }
}

// Changes at the edges, in the middle, in bands far apart and close
// together, and everywhere (as a palette change), one after another, in
// each scaling and at sizes where the crisp filter blends across, down or
// both, enlarges or makes smaller, or the picture is cut off.
TEST(CpuPresenter, DrawingWhatChangedPaintsWhatAWholeRedrawPaints) {
  const struct {
    int pw, ph, sw, sh;
    std::uint8_t misc;
  } sizes[] = {
      {320, 200, 960, 720, 0x63},   // the default window: 3 across, 3.6 down
      {320, 200, 1000, 750, 0x63},  // blends both ways
      {320, 200, 1001, 701, 0xA3},  // 350 lines: the top and bottom cut off
      {720, 400, 640, 480, 0x63},   // the text screen made smaller
  };
  for (const ScaleMode mode : {ScaleMode::Crisp, ScaleMode::Nearest}) {
    for (const auto& c : sizes) {
      SCOPED_TRACE(testing::Message() << (mode == ScaleMode::Crisp ? "crisp " : "nearest ") << c.pw
                                      << "x" << c.ph << " in " << c.sw << "x" << c.sh);
      RedrawCheck check(mode, c.sw, c.sh, SDL_PIXELFORMAT_RGB888);
      auto p = picture(c.pw, c.ph, c.misc);
      ASSERT_TRUE(check.paint(p));
      const int w = c.pw, h = c.ph;
      const std::vector<std::pair<const char*, std::function<void(platform::Picture&)>>> steps = {
          {"top left", [](auto& q) { setPixel(q, 0, 0, 1); }},
          {"bottom right", [&](auto& q) { setPixel(q, w - 1, h - 1, 2); }},
          {"one pixel inside", [&](auto& q) { setPixel(q, w / 2 + 1, h / 3, 3); }},
          {"a block", [&](auto& q) { fill(q, w / 4, h / 4, w / 2, h / 2, 4); }},
          {"bands far apart",
           [&](auto& q) {
             fill(q, 3, 7, 40, 12, 5);
             fill(q, w - 50, h - 30, w - 2, h - 20, 6);
           }},
          {"bands two rows apart",
           [&](auto& q) {
             fill(q, 10, 50, 20, 52, 7);
             fill(q, 200, 54, 260, 56, 8);
           }},
          {"every pixel",
           [](auto& q) {
             for (auto& v : q.rgb) v = static_cast<std::uint8_t>(v + 1);
           }},
          {"the first picture again", [&](auto& q) { q = picture(c.pw, c.ph, c.misc); }},
      };
      for (const auto& [what, change] : steps) {
        change(p);
        EXPECT_TRUE(check.paint(p)) << what;
      }
    }
  }
}

// Over the opening and a whole pass of the show (the box scenes, the fades,
// the palette cycles, the scroller), every picture painted by drawing what
// changed is the picture a whole redraw paints, in both scalings, and what
// is sent is a small part of the window.
TEST(CpuPresenter, DrawingWhatChangedMatchesAWholeRedrawOverAPassOfTheShow) {
  if (!std::filesystem::exists(builtProgramFile())) GTEST_SKIP() << "no built tarmelin.exe";
  struct Painter final : platform::HostHooks {
    struct Done {};
    // Sizes at which the crisp filter blends both ways (2.125 across, 2.55
    // down), and nearest repeats unevenly.
    RedrawCheck crisp{ScaleMode::Crisp, 680, 510, SDL_PIXELFORMAT_RGB888};
    RedrawCheck nearest{ScaleMode::Nearest, 660, 500, SDL_PIXELFORMAT_ARGB8888};
    platform::Picture last;
    int flips = 0, pictures = 0, failures = 0;
    void onRefresh(platform::Machine& machine) override {
      const platform::Picture& p = machine.vga().renderNow();
      if (p.rgb == last.rgb && p.miscOutput == last.miscOutput) return;
      last = p;
      ++pictures;
      const auto c = crisp.paint(p);
      const auto n = nearest.paint(p);
      if ((!c || !n) && ++failures <= 3) {
        ADD_FAILURE() << "flip " << flips << ": " << (c ? "" : "crisp ") << c.message()
                      << (n ? "" : " nearest ") << n.message();
      }
    }
    void onFlip(platform::Machine&, std::uint32_t) override {
      if (++flips == show::kOpeningFlips + show::kPassFlips) throw Done{};
    }
    void onConsoleOutput(std::string_view) override {}
  };
  ProgramDir dir;
  platform::MachineSettings settings;
  settings.currentDirectory = dir.path();
  platform::Machine machine(settings);
  Painter painter;
  machine.setHostHooks(&painter);
  try {
    show::RunProgram(machine);
    ADD_FAILURE() << "the show ended before the pass did";
  } catch (const Painter::Done&) {
  }
  machine.setHostHooks(nullptr);
  EXPECT_EQ(painter.failures, 0);
  EXPECT_GT(painter.pictures, 2000);
  EXPECT_LT(painter.crisp.sentShare(), 0.5);
  EXPECT_LT(painter.nearest.sentShare(), 0.5);
}

}  // namespace
}  // namespace tar::host

namespace tar::host {
namespace {

// An overlay over the painted picture, moved and then taken away while the
// picture changes under it: where it lies, the picture's pixels blended
// through its alpha, every one of them among those sent; once it is gone,
// the surface holds exactly what the pictures alone paint.
TEST(CpuPresenter, AnOverlayComesAndGoesLeavingThePicturesPixels) {
  for (const std::uint32_t format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGRA8888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    SurfacePtr surface = makeSurface(640, 480, format), alone = makeSurface(640, 480, format);
    SurfacePainter painter(ScaleMode::Crisp, false), reference(ScaleMode::Crisp, false);
    SurfaceOverlay overlay;
    OverlayImage image;
    image.image = Canvas(300, 40);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 300; ++x) {
        image.image.set(x, y,
                        {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 6), 200,
                         static_cast<std::uint8_t>(x % 3 == 0 ? 0 : (x * 7 + y) % 256)});
      }
    }
    platform::Picture pictures[3] = {picture(320, 200), picture(320, 200), picture(320, 200)};
    fill(pictures[1], 20, 150, 200, 200, 9);  // under the overlay
    fill(pictures[2], 100, 10, 140, 190, 77);
    const int places[3][2] = {{100, 400}, {150, 380}, {0, 0}};
    std::vector<SDL_Rect> changed, ignored;
    for (int step = 0; step < 3; ++step) {
      SCOPED_TRACE(step);
      changed.clear();
      ASSERT_TRUE(overlay.restore(surface.get(), changed));
      std::vector<SDL_Rect> painted;
      ASSERT_TRUE(painter.paint(surface.get(), pictures[step], painted));
      changed.insert(changed.end(), painted.begin(), painted.end());
      ASSERT_TRUE(reference.paint(alone.get(), pictures[step], ignored));
      const bool shown = step < 2;
      if (shown) {
        image.x = places[step][0];
        image.y = places[step][1];
        overlay.draw(surface.get(), image, changed);
      }
      int off = 0, unsent = 0;
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
          std::uint8_t got[3], under[3];
          rgbAt(*surface, x, y, got);
          rgbAt(*alone, x, y, under);
          std::uint8_t want[3] = {under[0], under[1], under[2]};
          const int ox = x - image.x, oy = y - image.y;
          const bool covered = shown && ox >= 0 && oy >= 0 && ox < 300 && oy < 40;
          if (covered) {
            const Rgba o = image.image.at(ox, oy);
            want[0] = blendComponent(under[0], o.r, o.a);
            want[1] = blendComponent(under[1], o.g, o.a);
            want[2] = blendComponent(under[2], o.b, o.a);
          }
          off += std::memcmp(got, want, 3) != 0;
          const bool sent = std::any_of(changed.begin(), changed.end(), [&](const SDL_Rect& r) {
            return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
          });
          // What the overlay covers now or covered before must reach the display.
          const int px = x - places[std::max(step - 1, 0)][0],
                    py = y - places[std::max(step - 1, 0)][1];
          const bool coveredBefore = step > 0 && px >= 0 && py >= 0 && px < 300 && py < 40;
          unsent += (covered || coveredBefore) && !sent;
        }
      }
      EXPECT_EQ(off, 0);
      EXPECT_EQ(unsent, 0);
    }
  }
}

}  // namespace
}  // namespace tar::host
