// Small geometry helpers for drawing the art: vectors, distances to shapes,
// ordered dithering and a deterministic hash for texture noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tar::tools::raster {

struct V2 {
  double x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
inline double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline double Len(V2 a) { return std::sqrt(Dot(a, a)); }

// Distance from p to the segment a-b.
inline double SegmentDistance(V2 p, V2 a, V2 b) {
  const V2 ab = b - a;
  const double l2 = Dot(ab, ab);
  const double t = l2 > 0 ? std::clamp(Dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
  return Len(p - (a + ab * t));
}

inline double Smooth(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Ordered 4 x 4 dither threshold in [0, 1).
inline double Bayer4(int x, int y) {
  static constexpr int kM[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (kM[y & 3][x & 3] + 0.5) / 16.0;
}

// A level from a continuous value, dithered.
inline int Dither(double v, int x, int y, int lo, int hi) {
  const int q = static_cast<int>(std::floor(v + Bayer4(x, y)));
  return std::clamp(q, lo, hi);
}

inline std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
// Deterministic noise in [0, 1) for integer coordinates and a seed.
inline double Noise(int x, int y, int seed) {
  return Hash(static_cast<std::uint32_t>(x) * 73856093U ^
              static_cast<std::uint32_t>(y) * 19349663U ^
              static_cast<std::uint32_t>(seed) * 83492791U) /
         4294967296.0;
}
// Smooth value noise with a cell size in pixels.
inline double ValueNoise(double x, double y, double cell, int seed) {
  const double fx = x / cell, fy = y / cell;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const double tx = Smooth(0, 1, fx - ix), ty = Smooth(0, 1, fy - iy);
  const double a = Noise(ix, iy, seed), b = Noise(ix + 1, iy, seed);
  const double c = Noise(ix, iy + 1, seed), d = Noise(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

}  // namespace tar::tools::raster
