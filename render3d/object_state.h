// The box's shared variables: scale, angles and their sines, the screen
// centre, the light value of the current face, the work points and the
// screen-point table.
#pragma once

#include <array>
#include <cstdint>

#include "resources/types.h"

namespace tar::render3d {

// An X entry of the PointTable holding this value marks a slot (or a face)
// as not to be drawn.
inline constexpr std::int16_t kHiddenMarker = 5555;
// Room in the model and work-point tables: 60 faces of five points.
inline constexpr int kMaxFaces = resources::PointSet::kPoints / 5;

struct Point3 {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t z = 0;
  friend bool operator==(const Point3&, const Point3&) = default;
};

// 1000 screen points: slot s is (X[s], Y[s]).
struct ScreenPointTable {
  static constexpr int kSlots = 1000;
  std::array<std::int16_t, kSlots> X{};
  std::array<std::int16_t, kSlots> Y{};
};

struct ObjectState {
  std::int16_t Zoom = 32;  // sixteenths
  std::int16_t AngleX = 0, AngleY = 0, AngleZ = 0;
  std::int16_t SpeedX = -4, SpeedY = 3, SpeedZ = 3;
  std::int16_t SinX = 0, CosX = 0, SinY = 0, CosY = 0, SinZ = 0, CosZ = 0;
  std::int16_t CentreX = 160, CentreY = 100;
  std::int16_t LightValue = 0;
  std::int16_t FaceCount = 6;
  Point3 ViewerPoint{0, 0, 180};
  resources::PointSet WorkPoints{};
  ScreenPointTable PointTable{};
};

}  // namespace tar::render3d
