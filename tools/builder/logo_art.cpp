// The logo: the title in chrome over a night sky and a grid that runs to the
// horizon behind the box. The title uses the logo colours 0..63 (dark to
// light); sky and grid use the backdrop ramp 113..143, so a shadow's "five
// down" stays the same hue, only darker. Rows 184..199 stay black for the text.
#include <array>
#include <vector>

#include "tools/builder/art.h"
#include "tools/builder/palette_plan.h"
#include "tools/builder/raster.h"

namespace tar::tools {
namespace {

using raster::V2;

constexpr int kW = 320, kH = 200;
constexpr double kHorizon = 110.0;
constexpr int kGroundEnd = 183;  // last row of the grid; below it the text rows

// Title glyphs as strokes in a 10-unit-high box: polylines of points.
struct Glyph {
  char c;
  double width;
  std::vector<std::vector<V2>> strokes;
};

std::vector<V2> Arc(V2 c, double rx, double ry, double a0, double a1, int n) {
  std::vector<V2> pts;
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + (a1 - a0) * i / n;
    pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return pts;
}

std::vector<Glyph> TitleGlyphs() {
  constexpr double pi = 3.14159265358979323846;
  std::vector<Glyph> g;
  g.push_back({'T', 6.4, {{{0, 0}, {6.4, 0}}, {{3.2, 0}, {3.2, 10}}}});
  g.push_back({'A', 6.6, {{{0, 10}, {3.3, 0}, {6.6, 10}}, {{1.4, 6.4}, {5.2, 6.4}}}});
  {
    auto bowl = std::vector<V2>{{0, 10}, {0, 0}, {3.4, 0}};
    auto arc = Arc({3.4, 2.55}, 2.4, 2.55, -pi / 2, pi / 2, 10);
    bowl.insert(bowl.end(), arc.begin(), arc.end());
    bowl.push_back({0, 5.1});
    g.push_back({'R', 5.8, {bowl, {{3.0, 5.1}, {5.8, 10}}}});
  }
  g.push_back({'M', 8.0, {{{0, 10}, {0, 0}, {4.0, 6.2}, {8.0, 0}, {8.0, 10}}}});
  g.push_back({'E', 5.4, {{{5.4, 0}, {0, 0}, {0, 10}, {5.4, 10}}, {{0, 5}, {4.4, 5}}}});
  g.push_back({'L', 5.2, {{{0, 0}, {0, 10}, {5.2, 10}}}});
  g.push_back({'I', 0.0, {{{0, 0}, {0, 10}}}});
  g.push_back({'O', 6.8, {Arc({3.4, 5}, 3.4, 5, 0, 2 * pi, 48)}});
  g.push_back({'N', 6.6, {{{0, 10}, {0, 0}, {6.6, 10}, {6.6, 0}}}});
  return g;
}

struct Title {
  std::vector<std::vector<V2>> strokes;      // in pixels
  std::vector<std::array<double, 4>> boxes;  // each stroke's bounds: x0, y0, x1, y1
  double radius = 0;                         // stroke half-width in pixels
  double top = 0, bottom = 0;                // letter body rows
};

Title LayoutTitle() {
  constexpr double kUnit = 3.55;    // pixels per unit
  constexpr double kStroke = 1.35;  // half-width in units
  constexpr double kGap = 1.25;
  const auto glyphs = TitleGlyphs();
  double total = 0;
  for (const auto& g : glyphs) total += g.width + 2 * kStroke;
  total += kGap * (glyphs.size() - 1);
  Title t;
  t.radius = kStroke * kUnit;
  const double x0 = (kW - total * kUnit) / 2.0;
  const double y0 = 9.0 + t.radius;
  t.top = y0 - t.radius;
  t.bottom = y0 + 10 * kUnit + t.radius;
  double pen = 0;
  for (const auto& g : glyphs) {
    for (const auto& s : g.strokes) {
      std::vector<V2> px;
      for (V2 p : s) px.push_back({x0 + (pen + kStroke + p.x) * kUnit, y0 + p.y * kUnit});
      t.strokes.push_back(px);
    }
    pen += g.width + 2 * kStroke + kGap;
  }
  for (const auto& s : t.strokes) {
    std::array<double, 4> b{1e9, 1e9, -1e9, -1e9};
    for (V2 p : s)
      b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
    t.boxes.push_back(b);
  }
  return t;
}

double TitleDistance(const Title& t, V2 p) {
  double d = 1e9;
  for (std::size_t k = 0; k < t.strokes.size(); ++k) {
    const auto& b = t.boxes[k];
    const double bx = std::max({b[0] - p.x, 0.0, p.x - b[2]});
    const double by = std::max({b[1] - p.y, 0.0, p.y - b[3]});
    if (bx * bx + by * by >= d * d) continue;  // no segment of this stroke is nearer
    const auto& s = t.strokes[k];
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
      d = std::min(d, raster::SegmentDistance(p, s[i], s[i + 1]));
  }
  return d - t.radius;
}

// Backdrop brightness (level 0..30, continuous) at a pixel centre.
double SkyLevel(double x, double y) {
  const double t = std::clamp(y / kHorizon, 0.0, 1.0);
  double v = 1.0 + 10.0 * t * t;
  // A glow on the horizon, strongest in the middle.
  const double dx = (x - 160.0) / 160.0;
  v += 9.0 * std::exp(-std::pow((kHorizon - y) / 10.0, 2)) * (1.0 - 0.5 * dx * dx);
  return v;
}

// Distant hills along the horizon: their top edge in rows above it.
double HillHeight(double x) {
  const double ridge = 0.55 * raster::ValueNoise(x, 0, 38.0, 3) +
                       0.3 * raster::ValueNoise(x, 0, 13.0, 4) +
                       0.15 * raster::ValueNoise(x, 0, 5.0, 5);
  return 2.0 + 16.0 * ridge * ridge;
}

double GroundLevel(double x, double y) {
  const double depth = (y - kHorizon);  // 0 at the horizon
  double base = 2.0 + 3.0 * std::exp(-depth / 10.0);
  // Grid lines: rows at equal steps in world depth, columns through the
  // vanishing point. Coverage gives them soft edges.
  const double z = 700.0 / std::max(depth, 0.5);  // world distance
  const double fz = z / 24.0 + 0.35;
  const double dz = std::abs(fz - std::round(fz));
  const double rows_px = dz * 24.0 * depth * depth / 700.0;  // back to pixels
  const double wx = (x - 160.0) * z / 700.0 * 24.0;          // world x in grid steps*24
  const double fx = wx / 24.0;
  const double dxg = std::abs(fx - std::round(fx)) * 24.0 * 700.0 / z / 24.0;
  const double fade = std::clamp(depth / 60.0, 0.15, 1.0);
  // Lines closer together than a few pixels would only flicker: they fade
  // out towards the horizon.
  const double near_rows = raster::Smooth(16.0, 30.0, depth);
  const double near_cols = raster::Smooth(12.0, 28.0, depth);
  // Columns by their distance across the line, not along the row, so that
  // the shallow ones at the sides stay solid lines.
  const double across = dxg * depth / std::sqrt((x - 160.0) * (x - 160.0) + depth * depth);
  const double line = std::max(near_rows * raster::Smooth(1.1, 0.2, rows_px),
                               near_cols * raster::Smooth(0.9, 0.15, across));
  // Lines are rounded, not dithered, so that faint ones vanish cleanly
  // instead of breaking into dots.
  return base + std::round(line * (10.0 + 16.0 * fade));
}

// A ringed planet low in the sky at the left, lit from the upper right:
// returns the backdrop level, or a negative value where the planet is not.
double PlanetLevel(double x, double y) {
  const V2 c{46.0, 80.0};
  constexpr double kR = 15.0;
  const double dx = (x - c.x) / kR, dy = (y - c.y) / kR;
  // The ring: a thin tilted ellipse around the planet.
  const double rx = dx * 0.94 + dy * 0.34, ry = -dx * 0.34 + dy * 0.94;
  const double ring = std::sqrt(rx * rx / 3.2 + ry * ry / 0.09);
  const bool on_ring = ring > 0.78 && ring < 1.0;
  const bool behind = ry < 0;  // the far half of the ring passes behind the planet
  const double d2 = dx * dx + dy * dy;
  if (d2 <= 1 && !(on_ring && !behind)) {
    const double nz = std::sqrt(1 - d2);
    const double lit = std::clamp(0.55 * dx - 0.45 * dy + 0.70 * nz, 0.0, 1.0);
    const double bands = 0.8 * std::sin(dy * 9.0 + 0.6 * std::sin(dx * 4.0));
    return 2.0 + 24.0 * lit * lit + bands * lit;
  }
  if (on_ring)
    return 8.0 + 12.0 * (1.0 - std::abs(ring - 0.89) / 0.11) * (d2 <= 1.6 && behind ? 0.5 : 1.0);
  return -1;
}

}  // namespace

Image DrawLogo() {
  Image img(kW, kH, 0);
  const Title title = LayoutTitle();
  const double shade_span = title.bottom - title.top;

  // Backdrop.
  for (int y = 0; y <= kGroundEnd; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      double v;
      const double hill = kHorizon - HillHeight(cx);
      const double planet = PlanetLevel(cx, cy);
      if (planet >= 0) {
        v = planet;
      } else if (cy < hill - 0.5) {
        v = SkyLevel(cx, cy);
        // Stars, sparse and small, fewer near the horizon glow.
        const double n = raster::Noise(x, y, 7);
        if (n > 0.9965 && cy < kHorizon - 25) v = 16 + 14 * raster::Noise(x, y, 8);
      } else if (cy < kHorizon - 0.5) {
        // Hills: dark, with a faint rim where the glow catches their top.
        v = 3.0 + 5.0 * raster::Smooth(2.0, 0.0, cy - hill) +
            1.5 * raster::ValueNoise(cx, cy, 6.0, 9);
      } else if (cy < kHorizon + 1.0) {
        v = 27;
      } else {
        v = GroundLevel(cx, cy);
      }
      img.at(x, y) = plan::Backdrop(raster::Dither(v, x, y, 0, 30));
    }
  }
  // A thin steel rule above the text rows.
  for (int x = 0; x < kW; ++x) {
    img.at(x, 185) = plan::Backdrop(12);
    img.at(x, 186) = plan::Backdrop(4);
  }

  // Title: drop shadow, halo, dark outline, then the bevelled chrome body.
  constexpr int kSS = 3;
  constexpr int kTitleRows = 95;
  const V2 light = {-0.45, -0.75};
  std::vector<double> centre(static_cast<std::size_t>(kTitleRows) * kW);
  for (int y = 0; y < kTitleRows; ++y)
    for (int x = 0; x < kW; ++x) centre[y * kW + x] = TitleDistance(title, {x + 0.5, y + 0.5});
  for (int y = 0; y < kTitleRows; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (centre[y * kW + x] > 4.0) continue;  // no part of the title reaches this pixel
      int body = 0, outline = 0, halo = 0;
      double value = 0;
      for (int sy = 0; sy < kSS; ++sy) {
        for (int sx = 0; sx < kSS; ++sx) {
          const V2 p{x + (sx + 0.5) / kSS, y + (sy + 0.5) / kSS};
          const double d = TitleDistance(title, p);
          if (d < 0) {
            ++body;
            // Bevel: the edge band slopes, the middle is flat.
            const double e = 0.35;
            const double gx =
                TitleDistance(title, {p.x + e, p.y}) - TitleDistance(title, {p.x - e, p.y});
            const double gy =
                TitleDistance(title, {p.x, p.y + e}) - TitleDistance(title, {p.x, p.y - e});
            const double gl = std::max(1e-6, std::sqrt(gx * gx + gy * gy));
            const double slope = raster::Smooth(-3.2, 0.0, d);            // 0 flat .. 1 at the edge
            const double lit = -(gx / gl * light.x + gy / gl * light.y);  // edge facing the light
            // Chrome: bright sky above a dark horizon line across the letters.
            const double t = (p.y - title.top) / shade_span;
            double chrome = t < 0.52 ? 0.95 - 0.55 * (t / 0.52) : 0.30 + 0.55 * ((t - 0.52) / 0.48);
            if (t >= 0.52 && t < 0.56) chrome = 0.22;
            double v = chrome * (1.0 - 0.55 * slope) + slope * (0.45 + 0.5 * lit);
            // Specular glints near the upper-left bevels.
            if (slope > 0.2 && lit > 0.85) v += 0.35 * (lit - 0.85) / 0.15;
            value += std::clamp(v, 0.0, 1.0);
          } else if (d < 1.6) {
            ++outline;
          } else if (d < 3.0) {
            ++halo;
          }
        }
      }
      const int n = kSS * kSS;
      if (body * 2 >= n) {
        img.at(x, y) = plan::LogoLevel(0.05 + 0.95 * value / body);
      } else if (body + outline >= n / 2) {
        img.at(x, y) = 2;
      } else if (body + outline + halo >= n / 2) {
        img.at(x, y) = plan::Backdrop(img.at(x, y) - plan::kBackdropFirst + 9);
      }
    }
  }
  // Glints: small four-pointed stars on a few lit letter edges.
  struct Glint {
    int x, y, arm;
  };
  static constexpr Glint kGlints[] = {{24, 11, 5}, {133, 12, 4}, {247, 12, 6}};
  auto brighten = [&](int x, int y, std::uint8_t v) {
    if (x < 0 || x >= kW || y < 0 || y >= kH) return;
    std::uint8_t& p = img.at(x, y);
    p = p <= plan::kLogoLast ? std::max(p, v) : v;
  };
  for (const Glint& g : kGlints) {
    for (int k = -g.arm; k <= g.arm; ++k) {
      const std::uint8_t v = plan::LogoLevel(1.0 - 0.45 * std::abs(k) / g.arm);
      brighten(g.x + k, g.y, v);
      brighten(g.x, g.y + k, v);
    }
    for (int dx : {-1, 1})
      for (int dy : {-1, 1}) brighten(g.x + dx, g.y + dy, 54);
  }

  // Drop shadow to the lower right of the outline, on the backdrop only.
  std::vector<std::uint8_t> copy = img.pixels;
  for (int y = 0; y < kTitleRows; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int sx = x - 4, sy = y - 5;
      if (sx < 0 || sy < 0) continue;
      const std::uint8_t src = copy[sy * kW + sx];
      const std::uint8_t here = copy[y * kW + x];
      if (src <= plan::kLogoLast && here >= plan::kBackdropFirst &&
          here < plan::kBackdropFirst + 31) {
        // Shadows only where the halo does not already lighten the sky.
        if (centre[y * kW + x] >= 3.0)
          img.at(x, y) = plan::Backdrop(std::max(0, here - plan::kBackdropFirst - 6));
      }
    }
  }
  return img;
}

}  // namespace tar::tools
