// The box renderer: the model's transforms, the rasterizers and the frame
// operations of the box scenes. It works on shared state held elsewhere (the
// show owns the RenderState, the model, the sine table and the working
// bitmap set) and draws through a SceneOutput.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/display.h"
#include "render3d/object_state.h"
#include "render3d/raster_state.h"
#include "render3d/scene_output.h"
#include "render3d/scene_state.h"
#include "resources/types.h"

namespace tar::render3d {

// A screen point as the rasterizers take it.
struct ScreenPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

class Renderer {
 public:
  Renderer(RenderState& state, const resources::PointSet& modelPoints,
           const resources::SineTable& sineTable, const resources::BitmapSet& bitmaps,
           display::Display& display);
  Renderer(RenderState& state, const resources::PointSet& modelPoints,
           const resources::SineTable& sineTable, const resources::BitmapSet& bitmaps,
           SceneOutput& output);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  RenderState& state() { return state_; }

  // ---- frame operations (each ends with FlipPages) ----
  void DrawBuildCubeFrame();
  void DrawTexturedCubeFrame();
  void DrawLitFloorFrame();
  void DrawTexturedFloorFrame();

  // ---- object model and transforms ----
  void ResetPointTable();
  void AdvanceAngles();
  void ScaleFace(int face);
  void RotateX(int point);
  void RotateY(int point);
  void RotateZ(int point);
  void RotateFace();
  static std::uint16_t IntSqrt(std::uint16_t n);
  void ComputeLightValue();
  void ProjectPoint(int point, int slot);

  // ---- rasterizers ----
  void DrawTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c);
  void DrawFlatQuad(int slot);
  void DrawShadedQuad(int slot);
  void DrawLine(ScreenPoint from, ScreenPoint to);
  void DrawQuadOutline();
  void DrawTexturedQuad();
  // One span at `row` (clamped to the scene rows and written back) between
  // the edge positions e1 and e2 (7 fractional bits).
  void FillSpan(std::uint16_t& row, std::uint16_t e1, std::uint16_t e2);
  void DarkenSpan(std::uint16_t& row, std::uint16_t e1, std::uint16_t e2);
  // One textured line; the bitmap row starts at pool byte `rowStart`.
  void TextureLine(ScreenPoint from, ScreenPoint to, std::uint32_t rowStart, std::uint16_t columns);

  // ---- build-cube scene ----
  void DrawBuildFace(int colourIndex);

  // ---- light, floor and shadows ----
  void BounceAngles(std::int16_t yLowerBound);
  void PlaceLight();
  void DrawFloor();
  void ComputeLightValueToLight();
  void ShadowPoint(int corner, int result);
  void DrawFaceShadow(int face);

 private:
  std::uint16_t KnownRoot(std::uint16_t n);
  int FacesToDraw() const;
  ScreenPoint Slot(int slot) const;
  void ConvergeFaceColour(std::uint8_t own);

  RenderState& state_;
  ObjectState& obj_;
  RasterState& raster_;
  const resources::PointSet& model_;
  const resources::SineTable& sine_;
  const resources::BitmapSet& bitmaps_;
  std::unique_ptr<SceneOutput> ownOutput_;  // set when built on a Display
  SceneOutput& out_;
  std::vector<std::uint16_t> roots_;  // see KnownRoot
};

}  // namespace tar::render3d
