// The first bitmap set: six 55 x 64 textures for the faces of the box, in
// the logo's palette. Each has a dark rim so that the outline (colour 38,
// orange) stands out around the face.
#include <functional>

#include "formats/layout.h"
#include "tools/builder/art.h"
#include "tools/builder/face_frame.h"
#include "tools/builder/palette_plan.h"
#include "tools/builder/raster.h"

namespace tar::tools {
namespace {

using raster::V2;

// Maps a brightness of 0..1 to one of `levels` palette indices in a row from `first`. The rounded
// step is clamped, so a value outside 0..1 stays at an end of its own ramp instead of running into
// the neighbouring colours. With 16 levels, 0.5 gives 7.5, which rounds to first + 8.
std::uint8_t Ramp(int first, int levels, double v) {
  return static_cast<std::uint8_t>(
      first + std::clamp(static_cast<int>(std::lround(v * (levels - 1))), 0, levels - 1));
}
std::uint8_t Steel(double v) { return Ramp(plan::kBackdropFirst, plan::kBackdropLevels, v); }
std::uint8_t Brown(double v) { return Ramp(plan::kBrownFirst, plan::kTextureRamp, v); }
std::uint8_t Green(double v) { return Ramp(plan::kGreenFirst, plan::kTextureRamp, v); }
std::uint8_t Blue(double v) { return Ramp(plan::kBlueFirst, plan::kTextureRamp, v); }
std::uint8_t Red(double v) { return Ramp(plan::kRedFirst, plan::kRedLevels, v); }
// Squeezes 0..1 into 0.42..1, so even Gold(0) stays well above the bottom of the logo's levels;
// Gold(0.5) asks for 0.71.
std::uint8_t Gold(double v) { return plan::LogoLevel(0.42 + 0.58 * std::clamp(v, 0.0, 1.0)); }

// Light from the upper left on a bevel: +1 on top/left edges, -1 on bottom/right.
double Bevel(int x, int y, int x0, int y0, int x1, int y1, int width) {
  const int l = x - x0, t = y - y0, r = x1 - x, b = y1 - y;
  // The nearest edge decides the light. Callers read 0 as the flat interior. Ties between a lit
  // and a shaded edge go to the lit one, because left and top are tested first.
  const int m = std::min({l, t, r, b});
  if (m >= width) return 0;
  if (m == l || m == t) return (m == l && m == t) ? 1.0 : 0.8;
  return -0.8;
}

// A shaded sphere (rivet, lamp): brightness 0..1 inside radius r, -1 outside.
double Sphere(double x, double y, V2 c, double r) {
  // Offsets are scaled so that the rim lies at distance 1, and nz is the height of the surface
  // there. Inside, the result is 0.15..1, so callers can test s >= 0 for a hit. The centre has dx
  // = dy = 0 and nz = 1, hence 0.15 + 0.85 * 0.62 = 0.677.
  const double dx = (x - c.x) / r, dy = (y - c.y) / r;
  const double d2 = dx * dx + dy * dy;
  if (d2 > 1) return -1;
  const double nz = std::sqrt(1 - d2);
  const double lit = std::clamp(-0.5 * dx - 0.6 * dy + 0.62 * nz, 0.0, 1.0);
  return 0.15 + 0.85 * lit;
}

Image Make(int kW, int kH, const std::function<std::uint8_t(int, int)>& f) {
  Image img(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) img.at(x, y) = f(x, y);
  return img;
}

Image SteelPlate(int kW, int kH) {
  return Make(kW, kH, [=](int x, int y) {
    const double cx = x + 0.5, cy = y + 0.5;
    const V2 rivets[] = {{5.5, 5.5}, {kW - 5.5, 5.5}, {5.5, kH - 5.5}, {kW - 5.5, kH - 5.5}};
    // Rivets return at once, so neither tread nor bevel covers them. The shadow is a slightly
    // larger disc moved one pixel right and down, which shows only where the rivet itself missed.
    for (V2 r : rivets) {
      const double s = Sphere(cx, cy, r, 3.2);
      if (s >= 0) return Steel(0.25 + 0.75 * s);
      if (Sphere(cx - 1, cy - 1, r, 3.4) >= 0) return Steel(0.12);  // its shadow
    }
    double v =
        0.48 + 0.10 * raster::ValueNoise(x * 6.0, y, 5.0, 11) + 0.05 * raster::Noise(x, y, 12);
    // Diamond tread: raised diagonal bars in a brick pattern.
    const int cellx = x / 8, celly = y / 8;
    // u and w run from -3.5 to 3.5 inside an 8 x 8 cell, and their sum and difference are the two
    // diagonals. At x = 11, y = 11 both are -0.5 and the cell is not flipped, so along is 0,
    // across is -1, and the pixel takes the bright 0.78. One pixel to the right across is 0, which
    // takes the dark 0.30.
    const double u = (x % 8) - 3.5, w = (y % 8) - 3.5;
    const bool flip = (cellx + celly) % 2;
    const double along = flip ? (u + w) : (u - w);
    const double across = flip ? (u - w) : (u + w);
    if (x > 9 && x < kW - 10 && y > 9 && y < kH - 10 && std::abs(across) < 1.6 &&
        std::abs(along) < 4.2)
      v = across < 0 ? 0.78 : 0.30;
    // Later assignments win: the bevel covers the tread, and the one-pixel border covers the
    // bevel.
    const double b = Bevel(x, y, 0, 0, kW - 1, kH - 1, 3);
    if (b != 0) v = b > 0 ? 0.80 : 0.18;
    if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) v = 0.05;
    return Steel(v);
  });
}

Image BrickWall(int kW, int kH) {
  return Make(kW, kH, [=](int x, int y) {
    const int row = y / 9;
    const int off = (row % 2) ? 8 : 0;
    const int bx = (x + off) % 16, by = y % 9;
    // A number for each brick, used to give the whole brick one tone. At x = 20, y = 10 the row is
    // 1 and the offset 8, so it is 28 / 16 + 7 = 8. The factor 7 keeps rows apart while a row
    // holds at most seven bricks.
    const int brick = (x + off) / 16 + row * 7;
    if (by == 8 || bx == 15) return Steel(0.30 + 0.1 * raster::Noise(x, y, 21));  // mortar
    // Tested after the mortar, so where the two cross the mortar wins.
    if (by == 7 || bx == 14) return Steel(0.14);                                  // mortar in shade
    double v =
        0.50 + 0.22 * raster::Noise(brick, 0, 22) + 0.16 * raster::ValueNoise(x, y, 3.0, 23) - 0.08;
    if (by == 0 || bx == 0) v += 0.25;  // lit top and left edges
    if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) return Steel(0.04);
    return Red(std::clamp(v, 0.0, 1.0) * 0.92);
  });
}

Image Emblem(int kW, int kH) {
  return Make(kW, kH, [=](int x, int y) {
    // Drawn in a square frame: the face is square, the bitmap is not.
    const double cx = (x + 0.5) * 64.0 / kW, cy = (y + 0.5) * 64.0 / kH;
    // The centre of the 64 x 64 frame; on a side of 55 pixels, pixel 27 maps to 27.5 * 64 / 55 =
    // 32.
    const V2 c{32, 32};
    const double r = raster::Len(V2{cx, cy} - c);
    // Monogram "T" with a bevel.
    const bool bar = cy > 17 && cy < 26 && cx > 17 && cx < 47;
    const bool stem = cx > 28 && cx < 36 && cy >= 17 && cy < 48;
    if (bar || stem) {
      // The !bar and !stem terms keep the stem's lit left edge out of the bar and the bar's lower
      // shade off the stem, so the two join as one letter. Where a pixel is both lit and dark, lit
      // wins below.
      const bool edge_lit = (bar && cy < 18.5) || (stem && !bar && cx < 29.5) || (bar && cx < 18.5);
      const bool edge_dark = (bar && cy > 24.5 && !stem) || (stem && cx > 34.5) ||
                             (stem && cy > 46.5) || (bar && cx > 45.5);
      // Away from the edges the gold falls from 0.87 at the top, cy = 17, to 0.62 at the foot, cy
      // = 48.
      return Gold(edge_lit ? 1.0 : edge_dark ? 0.15 : 0.62 + 0.25 * (1 - (cy - 17) / 31));
    }
    if (r > 21.5 && r < 26) {
      // The ring, lit from the upper left.
      const double a = std::atan2(cy - c.y, cx - c.x);
      // With y pointing down, the upper left is at about -2.37 radians. There the sine is -1 and
      // lit is 1; on the opposite side lit is 0.
      const double lit = 0.5 - 0.5 * std::sin(a + 0.8);
      const double rim = (r < 22.5 || r > 25) ? -0.25 : 0.0;
      return Gold(std::clamp(0.35 + 0.6 * lit + rim, 0.0, 1.0));
    }
    if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) return Blue(0.0);
    // Deep blue field, lighter in the middle; small stars.
    if (raster::Noise(x, y, 31) > 0.97 && r > 27) return Blue(0.95);
    // Falls from 0.72 at the centre to the floor of 0.05 at r = 29.5, so the corners are evenly
    // dark.
    return Blue(std::clamp(0.72 - r / 44.0, 0.05, 1.0));
  });
}

Image CircuitBoard(int kW, int kH) {
  // The first match wins, so the tests run from the top layer down: chip, pins, pads, traces,
  // board. The coordinates of the parts are fixed pixels and do not scale with kW and kH.
  return Make(kW, kH, [=](int x, int y) {
    const double cx = x + 0.5, cy = y + 0.5;
    // The chip in the middle, with pins.
    if (cx > 20 && cx < 44 && cy > 17 && cy < 38) {
      double v = 0.10 + 0.05 * raster::Noise(x, y, 41);
      if (cy < 18.5 || cx < 21.5) v = 0.35;
      if (std::abs(cx - 24.5) < 1.2 && std::abs(cy - 21.5) < 1.2) v = 0.45;  // pin-1 mark
      return Steel(v);
    }
    const bool pin_row = (cy > 14 && cy < 17) || (cy > 38 && cy < 41);
    // Gives six pins, at x = 21, 25, 29, 33, 37 and 41. The traces below use the same x % 4 test
    // and start where the pins end, so a change to one needs the other.
    if (pin_row && cx > 21 && cx < 43 && x % 4 == 1) return Steel(0.85);
    // Traces: gold lines on a grid, some with bends.
    auto trace = [&](int tx) { return x == tx || x == tx + 1; };
    const bool vert =
        (trace(6) && y > 4) || (trace(14) && y < 30) || (trace(52) && y > 20) ||
        (trace(58) && y < 40) ||
        ((x % 4 == 1) && cx > 21 && cx < 43 && (cy < 14 || cy > 41) && (y > 6 && y < 48));
    const bool horiz = ((y == 8 || y == 9) && x > 14 && x < 58) ||
                       ((y == 46 || y == 47) && x > 6 && x < 52) ||
                       ((y == 28 || y == 29) && (x < 20 || x > 44));
    const bool pad =
        raster::Len(V2{cx, cy} - V2{7, 5}) < 2.5 || raster::Len(V2{cx, cy} - V2{15, 30}) < 2.5 ||
        raster::Len(V2{cx, cy} - V2{53, 20}) < 2.5 || raster::Len(V2{cx, cy} - V2{59, 40}) < 2.5;
    if (pad) return Gold(0.95);
    if (vert || horiz) return Gold(0.55 + 0.25 * ((x + y) % 2));
    if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) return Green(0.0);
    return Green(0.30 + 0.12 * raster::ValueNoise(x, y, 4.0, 43) + ((x + y) % 6 == 0 ? 0.06 : 0));
  });
}

Image WoodCrate(int kW, int kH) {
  return Make(kW, kH, [=](int x, int y) {
    const double cx = x + 0.5, cy = y + 0.5;
    const bool frame = x < 6 || x >= kW - 6 || y < 6 || y >= kH - 6;
    // The brace from lower left to upper right.
    const double brace = std::abs((cy - 6) - (kH - 12) * (1 - (cx - 6) / (kW - 12.0)));
    const bool on_brace = !frame && brace < 5.0;
    // The plank number feeds the noise, so that each plank has its own grain and tone.
    const int plank = x / 11;
    double grain =
        0.5 + 0.25 * std::sin(cy * 0.9 + 6 * raster::ValueNoise(x, y * 0.25, 4.0, 50 + plank)) +
        0.15 * raster::Noise(plank, 0, 51);
    if (frame || on_brace)
      grain = 0.55 + 0.2 * std::sin(cx * 0.8 + 5 * raster::ValueNoise(x * 0.25, y, 4.0, 52));
    double v = 0.25 + 0.55 * grain;
    if (!frame && !on_brace && x % 11 == 0) v = 0.08;  // gaps between planks
    if (frame && (x == 6 || y == 6 || x == kW - 7 || y == kH - 7)) v = 0.10;
    if (on_brace && brace > 4.0) v = 0.12;
    if (frame && (x == 0 || y == 0)) v = 0.85;
    if (x == kW - 1 || y == kH - 1) v = 0.0;
    // Nails in the corners of the frame.
    for (V2 n : {V2{3, 3}, V2{60.5, 3}, V2{3, 51.5}, V2{60.5, 51.5}}) {
      const double s = Sphere(cx, cy, n, 1.6);
      if (s >= 0) return Steel(0.3 + 0.7 * s);
    }
    return Brown(std::clamp(v, 0.0, 1.0));
  });
}

Image Checkers(int kW, int kH) {
  return Make(kW, kH, [=](int x, int y) {
    // 4 x 4 bevelled tiles, blue and cream, with a lamp in each blue tile.
    const int tx = std::min(x * 4 / kW, 3), ty = std::min(y * 4 / kH, 3);
    const int x0 = tx * kW / 4, x1 = (tx + 1) * kW / 4 - 1;
    const int y0 = ty * kH / 4, y1 = (ty + 1) * kH / 4 - 1;
    const bool dark = (tx + ty) % 2;
    const double b = Bevel(x, y, x0, y0, x1, y1, 2);
    if (dark) {
      // The + 1 puts the centre on the same scale as x + 0.5: a tile over pixels 16..31 has its
      // centre at 24.
      const double s = Sphere(x + 0.5, y + 0.5, V2{(x0 + x1 + 1) / 2.0, (y0 + y1 + 1) / 2.0}, 3.5);
      if (s >= 0)
        return s > 0.8 ? static_cast<std::uint8_t>(plan::kLampBlue) : Blue(0.45 + 0.5 * s);
      return Blue(b > 0 ? 0.85 : b < 0 ? 0.08 : 0.40);
    }
    if (b > 0) return plan::Backdrop(30);
    if (b < 0) return plan::Backdrop(14);
    return static_cast<std::uint8_t>(plan::kCream);
  });
}

}  // namespace

std::vector<NamedImage> DrawTextures() {
  // Face by face; each is drawn upright as seen from outside the box.
  struct Entry {
    const char* name;
    Image (*draw)(int, int);
  };
  // The position in this table is the face number, which also picks the size and the placement
  // below, so the order matters.
  static constexpr Entry kFaces[] = {{"wooden crate", WoodCrate}, {"steel plate", SteelPlate},
                                     {"emblem", Emblem},          {"brick wall", BrickWall},
                                     {"tiles", Checkers},         {"circuit board", CircuitBoard}};
  std::vector<NamedImage> out;
  for (int f = 0; f < 6; ++f) {
    const auto size = formats::layout::kFirstSetSizes[f];
    int w, h;
    // The painter works in the upright size, and PlaceOnFace then needs the same face, rows and
    // columns to fit the result into the stored bitmap.
    UprightSize(f, size.rows, size.columns, &w, &h);
    Image upright = kFaces[f].draw(w, h);
    out.push_back({kFaces[f].name, PlaceOnFace(upright, f, size.rows, size.columns), upright});
  }
  return out;
}

}  // namespace tar::tools
