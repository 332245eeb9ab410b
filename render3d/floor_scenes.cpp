// The two box scenes with light and floor: the lit box with flat shaded
// faces and the textured box.
#include "render3d/renderer.h"

namespace tar::render3d {

// Works in two passes: the first casts all shadows and keeps each face's corners and light value
// in five slots of its own, the second paints the faces. No shadow can therefore fall over a face
// already painted.
void Renderer::DrawLitFloorFrame() {
  auto& table = obj_.PointTable;
  out_.RestoreSceneRect();
  BounceAngles(kLitFloorLowerBound);
  DrawFloor();
  AdvanceAngles();
  const int faces = FacesToDraw();
  for (int f = 0; f < faces; ++f) {
    ScaleFace(f);
    RotateFace();
    DrawFaceShadow(f);
    const int slot = 5 * f;
    // Stays in place for a face with no positive light value, which the second pass then skips.
    table.X[slot] = kHiddenMarker;
    ComputeLightValue();
    table.X[slot + 4] = obj_.LightValue;
    if (obj_.LightValue > 0) {
      for (int i = 0; i < 4; ++i) ProjectPoint(i, slot + i);
    }
  }
  for (int f = 0; f < faces; ++f) {
    const int slot = 5 * f;
    if (table.X[slot] == kHiddenMarker) continue;
    obj_.LightValue = table.X[slot + 4];
    DrawShadedQuad(slot);
  }
  out_.FlipPages();
}

void Renderer::DrawTexturedFloorFrame() {
  out_.RestoreSceneRect();
  // DrawFloor also renews the light position and the floor normal; when ShadowMode is set,
  // DrawFaceShadow goes on using the last ones computed.
  if (raster_.ShadowMode == 0) DrawFloor();
  BounceAngles(kTexturedFloorLowerBound);
  AdvanceAngles();
  const int faces = FacesToDraw();
  for (int f = 0; f < faces; ++f) {
    raster_.CurrentBitmap = static_cast<std::uint8_t>(f);
    ScaleFace(f);
    RotateFace();
    DrawFaceShadow(f);
    ComputeLightValue();
    if (obj_.LightValue > 0) {
      for (int i = 0; i < 4; ++i) ProjectPoint(i, i);
      DrawTexturedQuad();
      if (raster_.OutlineFaces != 0) DrawQuadOutline();
    }
  }
  out_.FlipPages();
}

}  // namespace tar::render3d
