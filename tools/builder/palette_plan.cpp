/*
 * Builds the palette by blending between a few key colours. BuildPalette sets single colours
 * directly and turns the position within each ramp into a fraction from 0 to 1, which Mix looks up
 * in that ramp's key table; the text band is then dimmed by Scale. Components stay in 0..63. The
 * ranges adjoin and together cover indices 0 to 255, so lengthening one in the header makes it
 * collide with its neighbour.
 */
#include "tools/builder/palette_plan.h"

#include <algorithm>
#include <cmath>

namespace tar::tools::plan {
namespace {

struct Key {
  double at;
  double r, g, b;
};

// Finds the pair of keys around t and blends each component linearly between them. The keys must
// number at least two and rise strictly in position, since the gap between them is the divisor.
// For example, t = 0.25 in kBrown lies halfway between the first two keys and gives 18, 10 and
// 4.5, which rounds to 5.
Rgb Mix(const Key* keys, int n, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The search stops at the last pair, so keys[i + 1] exists even at t = 1.
  int i = 0;
  while (i + 2 < n && t > keys[i + 1].at) ++i;
  const Key& a = keys[i];
  const Key& b = keys[i + 1];
  const double f = (t - a.at) / (b.at - a.at);
  auto c = [&](double x, double y) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(x + (y - x) * f), 0L, 63L));
  };
  return Rgb{c(a.r, b.r), c(a.g, b.g), c(a.b, b.b)};
}

Rgb Scale(Rgb c, double f) {
  auto s = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * f), 0L, 63L));
  };
  return Rgb{s(c.r), s(c.g), s(c.b)};
}

}  // namespace

// Rounds to the nearest level, then clamps: 0.5 gives 32, and 1.2 gives 63.
std::uint8_t LogoLevel(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v * 63.0), 0L, 63L));
}

Palette BuildPalette() {
  Palette p{};
  // Logo: night blue, violet, crimson, orange (at the outline entry), gold,
  // pale yellow, white; the brightness rises with the index.
  static constexpr Key kLogo[] = {{0.0, 0, 0, 0},     {0.12, 4, 3, 22},   {0.30, 26, 6, 34},
                                  {0.45, 48, 10, 22}, {0.603, 63, 30, 4}, {0.76, 63, 47, 12},
                                  {0.90, 63, 59, 36}, {1.0, 63, 63, 63}};
  // Entry 38 sits at 38/63 = 0.6032, just past the orange key at 0.603, so it comes out as 63, 30,
  // 4.
  for (int i = 0; i <= 63; ++i) p[i] = Mix(kLogo, 8, i / 63.0);
  p[0] = Rgb{0, 0, 0};

  p[kFaceRed] = Rgb{63, 12, 8};
  p[kFaceGreen] = Rgb{10, 56, 14};
  p[kFaceBlue] = Rgb{12, 22, 63};
  p[kLampRed] = Rgb{63, 20, 20};
  p[kLampGreen] = Rgb{24, 63, 24};
  p[kLampBlue] = Rgb{30, 50, 63};
  p[kCream] = Rgb{60, 56, 44};

  static constexpr Key kBrown[] = {{0, 6, 3, 1}, {0.5, 30, 17, 8}, {1, 56, 40, 24}};
  static constexpr Key kGreen[] = {{0, 1, 6, 3}, {0.5, 6, 28, 14}, {1, 34, 58, 36}};
  static constexpr Key kBlue[] = {{0, 1, 2, 10}, {0.5, 8, 16, 40}, {1, 36, 48, 63}};
  for (int i = 0; i < kTextureRamp; ++i) {
    const double t = i / double(kTextureRamp - 1);
    p[kBrownFirst + i] = Mix(kBrown, 3, t);
    p[kGreenFirst + i] = Mix(kGreen, 3, t);
    p[kBlueFirst + i] = Mix(kBlue, 3, t);
  }

  // Backdrop: 113..127 greys with a faint cool cast, then on to steel blue.
  static constexpr Key kBack[] = {
      {0, 1, 1, 2}, {14 / 30.0, 22, 23, 26}, {22 / 30.0, 26, 32, 42}, {1, 40, 50, 63}};
  for (int k = 0; k < kBackdropLevels; ++k) p[kBackdropFirst + k] = Mix(kBack, 4, k / 30.0);

  // Lit faces: the first ramp warm, the second cool, brightest first.
  static constexpr Key kWarm[] = {{0, 63, 56, 30}, {0.45, 56, 30, 8}, {1, 10, 4, 2}};
  static constexpr Key kCool[] = {{0, 34, 58, 63}, {0.45, 8, 32, 54}, {1, 2, 4, 14}};
  for (int i = 0; i < kShadeLevels; ++i) {
    const double t = i / double(kShadeLevels - 1);
    p[kShadeA + i] = Mix(kWarm, 3, t);
    p[kShadeB + i] = Mix(kCool, 3, t);
  }

  // Text band: the light runs smoothly down to black at 238; 239 is black.
  static constexpr Key kBand[] = {{0, 58, 62, 63}, {1, 18, 40, 63}};
  for (int k = 0; k < 32; ++k) {
    const double t = std::min(k, 30) / 30.0;
    // At k = 15 the blend is 38, 51, 63 and the factor 0.5^1.6 is about 0.33, so index 223 becomes
    // 13, 17, 21.
    p[kTextBand + k] = k >= 30 ? Rgb{0, 0, 0} : Scale(Mix(kBand, 2, t), std::pow(1.0 - t, 1.6));
  }

  static constexpr Key kRed[] = {{0, 12, 1, 2}, {0.6, 50, 8, 8}, {1, 63, 40, 30}};
  for (int i = 0; i < kRedLevels; ++i) p[kRedFirst + i] = Mix(kRed, 3, i / double(kRedLevels - 1));

  p[kFloor] = Rgb{25, 11, 31};
  p[kShadow] = Rgb{6, 2, 9};
  p[kWhite] = Rgb{63, 63, 63};
  return p;
}

}  // namespace tar::tools::plan
