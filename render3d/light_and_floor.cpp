// The swinging light, the floor square and the shadows cast on the floor's
// plane.
#include "render3d/fixed_point.h"
#include "render3d/renderer.h"

namespace tar::render3d {
namespace {

constexpr bool ValidPoint(int p) { return p >= 0 && p < resources::PointSet::kPoints; }

void SetPoint(resources::PointSet& set, int p, Point3 v) {
  set.x[p] = v.x;
  set.y[p] = v.y;
  set.z[p] = v.z;
}

Point3 GetPoint(const resources::PointSet& set, int p) { return {set.x[p], set.y[p], set.z[p]}; }

// The angle is not clamped at a turn: it may pass it by part of a step, and the reversed speed
// takes it back to where it was. With a turn at 100 and speed 3, 98 goes to 101, then back to 98.
void BounceZ(std::int16_t& angle, std::int16_t& speed) {
  angle = Wrap16(angle + speed);
  if (angle >= kZUpperTurn) speed = Wrap16(-speed);
  if (angle <= kZLowerTurn) speed = Wrap16(-speed);
}

void BounceY(std::int16_t& angle, std::int16_t& speed, std::int16_t lowerBound) {
  angle = Wrap16(angle + speed);
  if (angle <= lowerBound) speed = Wrap16(-speed);
  if (angle >= kYUpperTurn) speed = Wrap16(-speed);
}

// (a - b) . n with every product and the sum taken to 16 bits.
std::int16_t Dot16(Point3 a, Point3 b, Point3 n) {
  return Wrap16(Wrap16(Wrap16(a.x - b.x) * n.x) + Wrap16(Wrap16(a.y - b.y) * n.y) +
                Wrap16(Wrap16(a.z - b.z) * n.z));
}

}  // namespace

void Renderer::BounceAngles(std::int16_t yLowerBound) {
  FloorState& fl = state_.Floor;
  BounceZ(fl.FloorAngleZ, fl.FloorSpeedZ);
  BounceY(fl.FloorAngleY, fl.FloorSpeedY, yLowerBound);
  BounceZ(fl.LightAngleZ, fl.LightSpeedZ);
  BounceY(fl.LightAngleY, fl.LightSpeedY, yLowerBound);
}

// Overwrites the angles in obj_ and work point 0, so a caller that needs the box's angles must
// save them first, as DrawFloor does.
void Renderer::PlaceLight() {
  FloorState& fl = state_.Floor;
  obj_.AngleX = fl.LightAngleX;
  obj_.AngleY = fl.LightAngleY;
  obj_.AngleZ = fl.LightAngleZ;
  AdvanceAngles();
  SetPoint(obj_.WorkPoints, 0, {kLightRadius, 0, 0});
  RotateX(0);
  RotateY(0);
  RotateZ(0);
  const Point3 p = GetPoint(obj_.WorkPoints, 0);
  // A rotated coordinate must lie in -4096..4095 here, or the product wraps and the light jumps to
  // the other side.
  fl.LightPosition = {Wrap16(p.x * 8), Wrap16(p.y * 8), Wrap16(p.z * 8)};
}

void Renderer::DrawFloor() {
  FloorState& fl = state_.Floor;
  const std::int16_t ax = obj_.AngleX, ay = obj_.AngleY, az = obj_.AngleZ;
  PlaceLight();
  const std::int16_t d = fl.FloorDistance, h = kFloorHalfSize;
  auto& wp = obj_.WorkPoints;
  SetPoint(wp, 0, {d, h, h});
  SetPoint(wp, 1, {d, Wrap16(-h), h});
  SetPoint(wp, 2, {d, Wrap16(-h), Wrap16(-h)});
  SetPoint(wp, 3, {d, h, Wrap16(-h)});
  // Point 4 is the normal of the square, whose corners share x = d. It is turned along with them
  // and read back as FloorNormal.
  SetPoint(wp, 4, {-100, 0, 0});
  obj_.AngleX = fl.FloorAngleX;
  obj_.AngleY = fl.FloorAngleY;
  obj_.AngleZ = fl.FloorAngleZ;
  AdvanceAngles();
  // The box's angles can go back before RotateFace because the rotation uses the sines that
  // AdvanceAngles left for the floor.
  obj_.AngleX = ax;
  obj_.AngleY = ay;
  obj_.AngleZ = az;
  RotateFace();
  fl.FloorNormal = GetPoint(wp, 4);
  raster_.FillColour = kFloorColour;
  for (int i = 0; i < 4; ++i) ProjectPoint(i, kFloorSlot + i);
  DrawFlatQuad(kFloorSlot);
}

// Borrows ViewerPoint for the light's position. LightValue keeps the result for the light, so the
// frame must call ComputeLightValue again before it tests or shades the face for the viewer.
void Renderer::ComputeLightValueToLight() {
  const Point3 viewer = obj_.ViewerPoint;
  obj_.ViewerPoint = state_.Floor.LightPosition;
  ComputeLightValue();
  obj_.ViewerPoint = viewer;
}

// A zero denominator (the ray runs parallel to the plane) or a quotient
// beyond 16 bits (the light almost on the plane) leaves the result point as
// it was, as a zero numerator does.
void Renderer::ShadowPoint(int p, int q) {
  if (!ValidPoint(p) || !ValidPoint(q)) return;
  const FloorState& fl = state_.Floor;
  const Point3 v = GetPoint(obj_.WorkPoints, p);
  const Point3 l = fl.LightPosition;
  const Point3 n = fl.FloorNormal;
  const Point3 plane{fl.FloorDistance, kShadowPlaneY, 0};
  const std::int16_t num = Dot16(v, plane, n);
  if (num == 0) return;
  const std::int16_t den = Dot16(l, v, n);
  if (den == 0) return;
  // t is num / den with 7 fractional bits: how far to go on from v, away from the light, as a part
  // of the distance from v to the light. With num 50 and den 100, t is 64, one half; for l.x = 210
  // and v.x = 10 the shadow's x is 10 - 100 = -90.
  const std::int32_t t = std::int32_t{num} * 128 / den;
  if (t < INT16_MIN || t > INT16_MAX) return;
  auto step = [t](std::int16_t la, std::int16_t va) {
    return Wrap16(va - MulShift(Wrap16(la - va), static_cast<std::int16_t>(t), 7));
  };
  SetPoint(obj_.WorkPoints, q, {step(l.x, v.x), step(l.y, v.y), step(l.z, v.z)});
}

void Renderer::DrawFaceShadow(int f) {
  ComputeLightValueToLight();
  if (obj_.LightValue <= 0) return;
  // The shadow's corners go to work points from 5 on, leaving the face in points 0..4 intact for
  // the lighting and projection that follow.
  const int firstPoint = 5 + 5 * f;
  const int firstSlot = kShadowSlotBase + 5 * f;
  for (int i = 0; i < 4; ++i) ShadowPoint(i, firstPoint + i);
  for (int i = 0; i < 4; ++i) ProjectPoint(firstPoint + i, firstSlot + i);
  raster_.FillColour = kShadowColour;
  DrawFlatQuad(firstSlot);
}

}  // namespace tar::render3d
