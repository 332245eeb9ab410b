// The second bitmap set: six grey portraits (levels 0..63) of the crew and
// friends the scroller names, drawn as shaded busts lit from the upper left.
// Coordinates are in units of the portrait's height: u across from the
// middle, v down from the top.
#include <cmath>

#include "formats/layout.h"
#include "tools/builder/art.h"
#include "tools/builder/face_frame.h"
#include "tools/builder/raster.h"

namespace tar::tools {
namespace {

using raster::Smooth;
using raster::V2;

enum class Hair { kShort, kLong, kBun, kSpiky, kBald, kCurly };
enum class Clothes { kVNeck, kJacket, kTurtleneck, kHoodie, kStripes, kCollar };

struct Person {
  const char* name;
  double skin;       // base brightness of the face
  double hair_tone;  // brightness of the hair
  Hair hair;
  double cloth_tone;
  Clothes clothes;
  bool glasses;
  bool beard;
  bool earrings;
  double backdrop;  // brightness behind the bust
  double head_w;    // head half-width
  double smile;     // curve of the mouth, + up at the corners
};

constexpr Person kPeople[] = {
    {"VESKA", 0.70, 0.22, Hair::kLong, 0.35, Clothes::kVNeck, true, false, false, 0.62, 0.165, 0.6},
    {"ORVEN", 0.58, 0.30, Hair::kBald, 0.22, Clothes::kJacket, false, true, false, 0.78, 0.175,
     0.2},
    {"LUMA", 0.74, 0.12, Hair::kBun, 0.62, Clothes::kTurtleneck, false, false, true, 0.30, 0.16,
     0.8},
    {"BRAK", 0.64, 0.08, Hair::kSpiky, 0.15, Clothes::kHoodie, false, false, true, 0.70, 0.17,
     -0.2},
    {"ZELDE", 0.50, 0.10, Hair::kCurly, 0.70, Clothes::kStripes, false, false, false, 0.85, 0.16,
     0.9},
    {"HOLLIS", 0.68, 0.55, Hair::kShort, 0.45, Clothes::kCollar, true, false, false, 0.40, 0.17,
     0.3},
};

// Lambert light on an ellipsoid bump: 0..1.
double Lit(double nx, double ny) {
  const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
  const double l = -0.48 * nx - 0.55 * ny + 0.68 * nz;
  return std::clamp(l, 0.0, 1.0);
}

// Inside-ness of an ellipse, with its normal: returns false outside.
bool InEllipse(double u, double v, double cu, double cv, double ru, double rv, double* nx,
               double* ny) {
  const double a = (u - cu) / ru, b = (v - cv) / rv;
  if (a * a + b * b > 1) return false;
  *nx = a;
  *ny = b;
  return true;
}

struct Ctx {
  const Person& p;
  int index;  // which sitter: picks the backdrop
};

double Shade(const Ctx& c, double u, double v) {
  const Person& p = c.p;
  const double hx = 0.0, hy = 0.43;              // head centre
  const double rw = p.head_w * 1.22, rh = 0.28;  // head radii
  double nx, ny;

  // Background: soft light behind the head, darker at the edges.
  double out = p.backdrop * (0.75 + 0.25 * (1 - v)) - 0.18 * std::abs(u);
  const double halo = std::exp(-((u + 0.1) * (u + 0.1) + (v - 0.35) * (v - 0.35)) / 0.08);
  out = std::clamp(out + 0.12 * halo, 0.03, 0.95);
  // Each sitter has a backdrop of their own.
  switch (c.index % 3) {
    case 0:
      break;
    case 1:  // soft diagonal stripes
      if (static_cast<int>(std::floor((u + v) * 9.0)) % 2) out *= 0.88;
      break;
    case 2:  // a grid of faint dots
      if (std::hypot(u * 14 - std::round(u * 14), v * 14 - std::round(v * 14)) < 0.22) out *= 0.8;
      break;
  }

  // Hair that falls behind the head and shoulders.
  if (p.hair == Hair::kLong &&
      InEllipse(u, v, hx, hy + rh * 0.45, rw * 1.32, rh * 1.25, &nx, &ny) && v > hy - rh * 0.2) {
    // Falls to the shoulders, darker towards its ends.
    const double strands = 0.03 * std::sin(u * 90.0);
    out =
        p.hair_tone * (0.55 + 0.6 * Lit(nx * 0.6, ny * 0.3)) + strands - 0.2 * Smooth(0.4, 1.0, ny);
  }
  if (p.hair == Hair::kCurly && InEllipse(u, v, hx, hy - 0.05, rw * 1.75, rh * 1.35, &nx, &ny)) {
    const double curls = raster::ValueNoise(u * 400 + 1000, v * 400 + 1000, 9.0, 77);
    out = p.hair_tone + 0.25 * Lit(nx * 0.8, ny * 0.8) + 0.15 * curls;
  }

  // Neck, widening into the shoulders, in shade under the chin and on the right.
  {
    const double half = 0.08 + 0.06 * Smooth(0.68, 0.90, v);
    if (std::abs(u) < half && v > hy + rh * 0.6) {
      const double chin = Smooth(hy + rh * 0.8, hy + rh * 1.15, v);
      const double side = Smooth(-0.3, 1.0, u / half);
      out = p.skin * (0.40 + 0.40 * chin) * (1.0 - 0.35 * side);
    }
  }

  // Shoulders and clothes.
  double neckline;  // how far below the shoulder line the opening reaches at u
  switch (p.clothes) {
    case Clothes::kVNeck:
      neckline = 0.20 - 1.6 * std::abs(u);
      break;
    case Clothes::kCollar:
      neckline = 0.10 - 1.2 * std::abs(u);
      break;
    case Clothes::kTurtleneck:
      neckline = -1;
      break;
    default:
      neckline = 0.05 - 4.0 * u * u;
      break;
  }
  const bool opening = v < 0.76 + neckline;
  if (!opening && InEllipse(u, v, 0.0, 1.13, 0.58, 0.38, &nx, &ny)) {
    double t = p.cloth_tone * (0.55 + 0.6 * Lit(nx * 0.7, ny * 0.7));
    switch (p.clothes) {
      case Clothes::kStripes:
        if (static_cast<int>(std::floor((v + 0.02 * std::sin(u * 20)) * 28)) % 2) t *= 0.45;
        break;
      case Clothes::kJacket:
        // Lapels: an open V showing a light shirt.
        if (std::abs(u) < (v - 0.72) * 0.55) t = 0.82 - 0.1 * (v - 0.72);
        if (std::abs(std::abs(u) - (v - 0.72) * 0.55) < 0.012) t = 0.05;
        break;
      case Clothes::kHoodie:
        if (std::abs(std::abs(u) - 0.13) < 0.018 && v > 0.74) t *= 0.4;    // the hood's edge
        if (std::abs(u - 0.05) < 0.006 && v > 0.80 && v < 0.95) t = 0.85;  // drawstring
        break;
      case Clothes::kCollar:
        // White collar points either side of the opening.
        if (v < 0.90 && std::abs(u) < 0.19 && v < 0.76 + (0.10 - 1.2 * std::abs(u)) + 0.07)
          t = 0.92 - 0.3 * (u > 0);
        break;
      default:
        break;
    }
    // A seam of shade along the neckline.
    if (v < 0.76 + neckline + 0.015) t *= 0.6;
    out = std::clamp(t, 0.0, 1.0);
  }

  const bool turtleneck = p.clothes == Clothes::kTurtleneck;
  if (turtleneck && std::abs(u) < 0.11 && v > 0.64 && v < 0.80)
    out = p.cloth_tone * (0.55 + 0.45 * Lit((u / 0.11) * 0.8, 0));
  if (turtleneck && std::abs(u) < 0.11 && v > 0.64 && v < 0.80 &&
      static_cast<int>(std::floor(v * 60)) % 2 == 0)
    out *= 0.8;  // ribbing

  // Ears.
  for (double side : {-1.0, 1.0}) {
    if (InEllipse(u, v, side * rw * 0.98, hy + 0.01, 0.04, 0.07, &nx, &ny)) {
      out = p.skin * (0.45 + 0.5 * Lit(nx, ny));
      if (p.earrings && InEllipse(u, v, side * rw * 0.98, hy + 0.085, 0.014, 0.014, &nx, &ny))
        out = 0.98;
    }
  }

  // The head.
  if (InEllipse(u, v, hx, hy, rw, rh, &nx, &ny)) {
    // A narrower jaw: the lower half tapers.
    const double taper = v > hy ? 1.0 - 0.22 * ((v - hy) / rh) * ((v - hy) / rh) : 1.0;
    if (std::abs(u - hx) < rw * taper) {
      double f = p.skin * (0.35 + 0.7 * Lit(nx / taper, ny));
      const double fu = (u - hx) / rw, fv = (v - hy) / rh;  // -1..1 over the head
      // Eyes: sockets, whites, irises.
      for (double side : {-1.0, 1.0}) {
        const double ex = side * 0.40, ey = -0.05;
        const double du = fu - ex, dv = fv - ey;
        const double socket = du * du / 0.09 + dv * dv / 0.025;
        if (socket < 1) f *= 0.78 + 0.22 * socket;
        if (du * du / 0.045 + dv * dv / 0.0065 < 1) {
          f = 0.88;
          if (du * du + dv * dv * 1.4 < 0.012) f = 0.12;                                 // iris
          if ((du + 0.03) * (du + 0.03) + (dv + 0.03) * (dv + 0.03) < 0.0012) f = 0.95;  // glint
        }
        // Eyebrows.
        const double bv = fv - (ey - 0.20 - 0.05 * (1 - std::abs(du) / 0.3));
        if (std::abs(du) < 0.26 && std::abs(bv) < 0.035) f = std::min(f, p.hair_tone * 0.7 + 0.05);
        // Glasses: rings around the eyes and a bridge.
        if (p.glasses) {
          const double ring = std::sqrt(du * du / 0.065 + dv * dv / 0.028);
          if (ring > 0.86 && ring < 1.08)
            f = 0.06;
          else if (ring <= 0.86 && dv < -0.05 && du < 0)
            f = std::min(1.0, f + 0.1);  // lens shine
        }
      }
      if (p.glasses && std::abs(fu) < 0.14 && std::abs(fv + 0.08) < 0.03) f = 0.06;
      // Nose: a shadow on its right side and a lit ridge.
      if (fv > -0.05 && fv < 0.32) {
        const double ridge = fu + 0.02;
        if (ridge > 0.04 && ridge < 0.13 && fv > 0.05) f *= 0.72;
        if (ridge > -0.05 && ridge < 0.02) f = std::min(1.0, f * 1.12);
      }
      if (fv > 0.30 && fv < 0.38 && std::abs(std::abs(fu) - 0.08) < 0.045) f *= 0.55;  // nostrils
      // Mouth: lips along a curve.
      const double mv = fv - (0.56 - p.smile * 0.12 * (fu / 0.3) * (fu / 0.3));
      if (std::abs(fu) < 0.30) {
        if (std::abs(mv) < 0.025)
          f = 0.10;
        else if (mv > 0 && mv < 0.09)
          f *= 0.80;  // lower lip
      }
      // Beard over the jaw, below the mouth's level and on the cheeks.
      if (p.beard && fv > 0.25 && (fv > 0.45 || std::abs(fu) > 0.55) &&
          !(std::abs(mv) < 0.05 && std::abs(fu) < 0.3)) {
        f = p.hair_tone * (0.6 + 0.5 * Lit(nx, ny)) +
            0.1 * raster::Noise(static_cast<int>(u * 300), static_cast<int>(v * 300), 91);
      }
      out = f;
    }
  }

  // Hair on top of the head.
  {
    const double fu = (u - hx) / rw, fv = (v - hy) / rh;
    const double hairline = -0.35 - 0.10 * std::cos(fu * 3.0) + 0.04 * std::sin(fu * 17);
    const bool cap = fu * fu / 1.12 + (fv + 0.06) * (fv + 0.06) / 1.12 < 1 && fv < hairline;
    const double hair_lit = Lit(fu * 0.9, fv * 0.9);
    switch (p.hair) {
      case Hair::kShort:
      case Hair::kLong:
      case Hair::kCurly: {
        double sx, sy;
        const bool sides = p.hair == Hair::kLong && std::abs(fu) > 0.80 && fv < 0.55 && fv > -0.6 &&
                           InEllipse(u, v, hx, hy + rh * 0.45, rw * 1.32, rh * 1.25, &sx, &sy);
        if (cap || sides) {
          const double strands = 0.025 * std::sin((u * 90 + v * 30));
          out = std::clamp(p.hair_tone * (0.55 + 0.8 * hair_lit) + strands, 0.0, 1.0);
          if (p.hair == Hair::kCurly)
            out += 0.1 * raster::ValueNoise(u * 400 + 1000, v * 400 + 1000, 9.0, 77);
        }
        break;
      }
      case Hair::kBun:
        if (cap || InEllipse(u, v, hx + 0.02, hy - rh * 1.12, rw * 0.55, rh * 0.38, &nx, &ny)) {
          const double l = cap ? hair_lit : Lit(nx, ny);
          out = p.hair_tone * (0.6 + 1.6 * l) + 0.02 * std::sin(u * 90 + v * 40);
        }
        break;
      case Hair::kSpiky: {
        // Spikes above the crown.
        const double crown = -1.0 - 0.45 * std::abs(std::sin(fu * 6.5)) * (1 - fu * fu);
        if ((cap || (fv < -0.6 && fv > crown && std::abs(fu) < 0.95)))
          out = p.hair_tone * 0.6 + 0.45 * hair_lit * (0.6 + 0.4 * (fv < -0.9));
        break;
      }
      case Hair::kBald:
        // A fringe of short hair above the ears and a shine on the scalp.
        if (std::abs(fu) > 0.82 && std::abs(fu) < 1.02 && fv > -0.45 && fv < 0.1) out = p.hair_tone;
        if (fu * fu + (fv + 0.7) * (fv + 0.7) < 0.02 && fu < 0) out = std::min(1.0, out + 0.25);
        break;
    }
  }
  return std::clamp(out, 0.0, 1.0);
}

Image Draw(const Person& person, int index, int rows, int columns) {
  Image img(columns, rows);
  const Ctx c{person, index};
  constexpr int kSS = 3;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      double sum = 0;
      for (int sy = 0; sy < kSS; ++sy)
        for (int sx = 0; sx < kSS; ++sx) {
          // Square units: the bitmap is stretched to the square face.
          const double u = (x + (sx + 0.5) / kSS) / columns - 0.5;
          const double v = (y + (sy + 0.5) / kSS) / rows;
          sum += Shade(c, u, v);
        }
      img.at(x, y) =
          static_cast<std::uint8_t>(std::clamp(std::lround(2 + 60 * sum / (kSS * kSS)), 0L, 63L));
    }
  }
  return img;
}

}  // namespace

std::vector<NamedImage> DrawPortraits() {
  std::vector<NamedImage> out;
  const auto& sizes = formats::layout::kSecondSetSizes;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int f = static_cast<int>(i);
    int w, h;
    UprightSize(f, sizes[i].rows, sizes[i].columns, &w, &h);
    Image upright = Draw(kPeople[i], f, h, w);
    out.push_back(
        {kPeople[i].name, PlaceOnFace(upright, f, sizes[i].rows, sizes[i].columns), upright});
  }
  return out;
}

}  // namespace tar::tools
