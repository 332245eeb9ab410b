// The box model's per-frame steps: angles, scaling, rotation, the light
// value of a face and the projection onto the screen.
#include "render3d/fixed_point.h"
#include "render3d/renderer.h"

namespace tar::render3d {
namespace {

// Takes the corners and normal of a face from the stored model to screen slots. AdvanceAngles sets
// the sines and cosines once a frame. Then, for each face, ScaleFace loads WorkPoints, RotateFace
// turns them in place, and ComputeLightValue and ProjectPoint read the turned result. The order
// matters, because the steps hand their data on only through obj_. Sums and products are kept to
// 16 bits and wrap.
constexpr bool ValidPoint(int p) { return p >= 0 && p < resources::PointSet::kPoints; }

// One axis of AdvanceAngles: step with the wrap rule, load sine and cosine.
void StepAngle(const resources::SineTable& sine, std::int16_t& angle, std::int16_t speed,
               std::int16_t& sinOut, std::int16_t& cosOut) {
  angle = Wrap16(angle + speed);
  // Overshoot is dropped, not carried over: 358 with speed 5 gives 0, not 3, and 2 with speed -5
  // gives 359. The angle thus stays a valid table index from 0 to 359.
  if (angle >= 360) angle = 0;
  if (angle < 0) angle = 359;
  // The cosine is the sine a quarter turn ahead: angle 300 gives 390, folded back to 30.
  int cosIndex = angle + 90;
  if (cosIndex >= 360) cosIndex -= 360;
  sinOut = sine[angle];
  cosOut = sine[cosIndex];
}

// Sum of squares modulo 65536.
std::uint16_t SquaredLength16(std::int16_t x, std::int16_t y, std::int16_t z) {
  return Low16(Low16(std::int32_t{x} * x) + Low16(std::int32_t{y} * y) +
               Low16(std::int32_t{z} * z));
}

}  // namespace

void Renderer::ResetPointTable() { obj_.PointTable.X.fill(kHiddenMarker); }

void Renderer::AdvanceAngles() {
  StepAngle(sine_, obj_.AngleX, obj_.SpeedX, obj_.SinX, obj_.CosX);
  StepAngle(sine_, obj_.AngleY, obj_.SpeedY, obj_.SinY, obj_.CosY);
  StepAngle(sine_, obj_.AngleZ, obj_.SpeedZ, obj_.SinZ, obj_.CosZ);
}

void Renderer::ScaleFace(int face) {
  if (face < 0 || face >= kMaxFaces) return;
  auto& wp = obj_.WorkPoints;
  // A face owns five points in a row, four corners and then its normal, so face 2 starts at 10.
  const int first = 5 * face;
  for (int i = 0; i < 4; ++i) {
    // Zoom counts in sixteenths: at 32 a coordinate of 100 becomes 3200 >> 4 = 200. The product
    // wraps before the shift, so at that zoom a coordinate of 1024 would turn negative.
    wp.x[i] = static_cast<std::int16_t>(Wrap16(model_.x[first + i] * obj_.Zoom) >> 4);
    wp.y[i] = static_cast<std::int16_t>(Wrap16(model_.y[first + i] * obj_.Zoom) >> 4);
    wp.z[i] = static_cast<std::int16_t>(Wrap16(model_.z[first + i] * obj_.Zoom) >> 4);
  }
  // The normal is left unscaled, since ComputeLightValue divides its length out again.
  wp.x[4] = model_.x[first + 4];
  wp.y[4] = model_.y[first + 4];
  wp.z[4] = model_.z[first + 4];
}

void Renderer::RotateX(int p) {
  if (!ValidPoint(p)) return;
  auto& wp = obj_.WorkPoints;
  // Both old values are taken first, because each new one depends on both.
  const std::int16_t y = wp.y[p], z = wp.z[p];
  wp.y[p] = Wrap16(MulShift(y, obj_.CosX, 8) + MulShift(z, obj_.SinX, 8));
  wp.z[p] = Wrap16(MulShift(z, obj_.CosX, 8) - MulShift(y, obj_.SinX, 8));
}

void Renderer::RotateY(int p) {
  if (!ValidPoint(p)) return;
  auto& wp = obj_.WorkPoints;
  const std::int16_t x = wp.x[p], z = wp.z[p];
  wp.x[p] = Wrap16(MulShift(x, obj_.CosY, 8) - MulShift(z, obj_.SinY, 8));
  wp.z[p] = Wrap16(MulShift(z, obj_.CosY, 8) + MulShift(x, obj_.SinY, 8));
}

void Renderer::RotateZ(int p) {
  if (!ValidPoint(p)) return;
  auto& wp = obj_.WorkPoints;
  const std::int16_t x = wp.x[p], y = wp.y[p];
  wp.x[p] = Wrap16(MulShift(x, obj_.CosZ, 8) + MulShift(y, obj_.SinZ, 8));
  wp.y[p] = Wrap16(MulShift(y, obj_.CosZ, 8) - MulShift(x, obj_.SinZ, 8));
}

void Renderer::RotateFace() {
  // The normal turns with the corners so that it still fits the face. Swapping the axes would give
  // a different attitude.
  for (int p = 0; p < 5; ++p) {
    RotateX(p);
    RotateY(p);
    RotateZ(p);
  }
}

std::uint16_t Renderer::IntSqrt(std::uint16_t n) {
  // Newton's method from n / 2: 100 goes 50, 26, 14, 10 and stays there. Even 65535 reaches 255 in
  // the tenth round. For 0 and 1 the start would be 0, a zero divisor, so they return themselves.
  std::uint16_t s = n >> 1;
  if (s == 0) return n;
  for (int i = 0; i < 10; ++i) s = Low16(s + n / s) >> 1;
  return s;
}

// The lighting meets few distinct lengths and the ten divisions cost more
// than all the rest of it: each root is worked out once and kept (as root +
// 1, so that 0 marks one not yet known; a root is at most 32767).
std::uint16_t Renderer::KnownRoot(std::uint16_t n) {
  if (roots_.empty()) roots_.resize(65536);
  std::uint16_t& known = roots_[n];
  if (known == 0) known = static_cast<std::uint16_t>(IntSqrt(n) + 1);
  return static_cast<std::uint16_t>(known - 1);
}

void Renderer::ComputeLightValue() {
  const auto& wp = obj_.WorkPoints;
  const std::int16_t nx = wp.x[4], ny = wp.y[4], nz = wp.z[4];
  const std::uint16_t a = KnownRoot(SquaredLength16(nx, ny, nz));
  // With a zero length here or below, LightValue keeps its previous value.
  if (a == 0) return;
  const Point3& e = obj_.ViewerPoint;
  const std::int16_t vx = Wrap16(e.x - wp.x[3]);
  const std::int16_t vy = Wrap16(e.y - wp.y[3]);
  const std::int16_t vz = Wrap16(e.z - wp.z[3]);
  const std::uint16_t b = KnownRoot(SquaredLength16(vx, vy, vz));
  if (b == 0) return;
  const std::int16_t d = Wrap16(Wrap16(vx * nx) + Wrap16(vy * ny) + Wrap16(vz * nz));
  // The result is the cosine between normal and view direction, times 32. Normal (0,0,10) and view
  // (0,0,100) give 1000 / 10 = 100, then 3200 / 100 = 32. A face turned away comes out negative.
  const std::int16_t perA = Quotient16(d, a);
  obj_.LightValue = Quotient16(Wrap16(perA * 32), b);
}

void Renderer::ProjectPoint(int p, int s) {
  if (!ValidPoint(p) || s < 0 || s >= ScreenPointTable::kSlots) return;
  const auto& wp = obj_.WorkPoints;
  const std::int16_t ez = obj_.ViewerPoint.z;
  const std::int16_t dz = Wrap16(ez - wp.z[p]);
  // A point level with the viewer has no projection, and its slot keeps the old position.
  if (dz == 0) return;
  // The factor is in 1/128: with ez = 200, a point at z = 0 gets 128 (true size) and one at z =
  // 100 gets 256 (double). An ez above 255 would wrap the product.
  const std::int16_t f = Quotient16(Wrap16(ez * 128), dz);
  obj_.PointTable.X[s] = Wrap16(MulShift(f, wp.x[p], 7) + obj_.CentreX);
  obj_.PointTable.Y[s] = Wrap16(MulShift(f, wp.y[p], 7) + obj_.CentreY);
}

}  // namespace tar::render3d
