// Where each colour of the logo's palette sits and what it is for.
#pragma once

#include <cstdint>

#include "tools/builder/image.h"

namespace tar::tools::plan {

// 0..63: the logo's own colours, dark to light (grey level i under the grey ramp).
inline constexpr int kLogoFirst = 0;
inline constexpr int kLogoLast = 63;
inline constexpr int kOutline = 38;  // outline of textured faces
// Build-cube face colours.
inline constexpr int kFaceRed = 64, kFaceGreen = 67, kFaceBlue = 70;
// Extra single colours for the textures.
inline constexpr int kLampRed = 65, kLampGreen = 66, kLampBlue = 68, kCream = 69;
// Texture ramps, dark to light, 14 entries each.
inline constexpr int kBrownFirst = 71;
inline constexpr int kGreenFirst = 85;
inline constexpr int kBlueFirst = 99;
inline constexpr int kTextureRamp = 14;
// The backdrop: one ramp dark to light over 113..143, 113..127 grey, so that
// the shadows' "five down" is always a darker shade of the same colour.
inline constexpr int kBackdropFirst = 113;
inline constexpr int kBackdropLevels = 31;
inline constexpr int kGreyLast = 127;
// Lit-face ramps, brightest first.
inline constexpr int kShadeA = 144;
inline constexpr int kShadeB = 176;
inline constexpr int kShadeLevels = 32;
// Text band: light at 208, black at 238 and 239.
inline constexpr int kTextBand = 208;
// A red ramp for the textures, dark to light.
inline constexpr int kRedFirst = 240;
inline constexpr int kRedLevels = 13;
inline constexpr int kFloor = 253;
inline constexpr int kShadow = 254;
inline constexpr int kWhite = 255;

// The backdrop level k (0..30) as a palette index.
constexpr std::uint8_t Backdrop(int k) {
  return static_cast<std::uint8_t>(kBackdropFirst + (k < 0 ? 0 : k > 30 ? 30 : k));
}
// The logo level (0..63) from a brightness 0..1.
std::uint8_t LogoLevel(double v);

Palette BuildPalette();

}  // namespace tar::tools::plan
