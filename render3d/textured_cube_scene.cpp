// The rotating box with a bitmap on every visible face.
#include "render3d/renderer.h"

namespace tar::render3d {

void Renderer::DrawTexturedCubeFrame() {
  out_.RestoreSceneRect();
  AdvanceAngles();
  const int faces = FacesToDraw();
  for (int f = 0; f < faces; ++f) {
    raster_.CurrentBitmap = static_cast<std::uint8_t>(f);
    ScaleFace(f);
    RotateFace();
    ComputeLightValue();
    if (obj_.LightValue < 0) continue;
    for (int i = 0; i < 4; ++i) ProjectPoint(i, i);
    DrawTexturedQuad();
    if (raster_.OutlineFaces != 0) DrawQuadOutline();
  }
  out_.FlipPages();
}

}  // namespace tar::render3d
