// State of the build-cube scene and of the light-and-floor scenes.
#pragma once

#include <array>
#include <cstdint>

#include "render3d/object_state.h"
#include "render3d/raster_state.h"

namespace tar::render3d {

struct BuildCubeState {
  std::uint8_t BuildState = 0;      // 0 flat, 1 converging, 2+ shaded
  std::uint16_t ConvergeCount = 0;  // never reset
};

// Own palette entry of each face, looked up with colour index n = 1..6
// (entry 0 unused).
inline constexpr std::array<std::uint8_t, 7> kFaceColours = {0, 64, 67, 70, 64, 70, 67};

inline constexpr std::uint8_t kFloorColour = 253;
inline constexpr std::uint8_t kShadowColour = 254;
inline constexpr std::uint8_t kOutlineColour = 38;
inline constexpr std::int16_t kFloorHalfSize = 60;
inline constexpr std::int16_t kLightRadius = -30;
inline constexpr std::int16_t kShadowPlaneY = 20;
inline constexpr std::int16_t kLitFloorLowerBound = 301;
inline constexpr std::int16_t kTexturedFloorLowerBound = 340;
inline constexpr std::int16_t kYUpperTurn = 350;
inline constexpr std::int16_t kZLowerTurn = 340;
inline constexpr std::int16_t kZUpperTurn = 359;
// PointTable slots of the lit box with floor.
inline constexpr int kShadowSlotBase = 30;
inline constexpr int kFloorSlot = 60;

struct FloorState {
  std::int16_t FloorAngleX = 0, FloorAngleY = 340, FloorAngleZ = 340;
  std::int16_t LightAngleX = 0, LightAngleY = 345, LightAngleZ = 345;
  std::int16_t FloorSpeedZ = 1, FloorSpeedY = -1, LightSpeedZ = 1, LightSpeedY = -1;
  std::int16_t FloorDistance = 60;
  Point3 LightPosition{};
  Point3 FloorNormal{};
};

// Everything the box scenes keep between frames.
struct RenderState {
  ObjectState Object;
  RasterState Raster;
  BuildCubeState Build;
  FloorState Floor;
};

}  // namespace tar::render3d
