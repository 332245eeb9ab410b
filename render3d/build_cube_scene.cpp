// The rotating box with flat faces whose own colours converge on their
// lighting through the palette.
#include "platform/ports.h"
#include "render3d/renderer.h"

namespace tar::render3d {
namespace {

using platform::port::kDacData;
using platform::port::kDacWriteIndex;

// The face's own palette entry for colour index n (1..6; other indices
// cycle through the table).
std::uint8_t FaceColour(int n) {
  const int size = static_cast<int>(kFaceColours.size()) - 1;
  const int i = ((n - 1) % size + size) % size + 1;
  return kFaceColours[static_cast<std::size_t>(i)];
}

}  // namespace

void Renderer::DrawBuildCubeFrame() {
  out_.RestoreSceneRect();
  AdvanceAngles();
  const int faces = FacesToDraw();
  for (int f = 0; f < faces; ++f) {
    ScaleFace(f);
    RotateFace();
    ComputeLightValue();
    if (obj_.LightValue <= 0) continue;
    for (int i = 0; i < 4; ++i) ProjectPoint(i, i);
    DrawBuildFace(obj_.FaceCount - f);
  }
  out_.FlipPages();
}

void Renderer::DrawBuildFace(int n) {
  auto& build = state_.Build;
  if (build.BuildState >= 2) {
    DrawShadedQuad(0);
    return;
  }
  const std::uint8_t own = FaceColour(n);
  raster_.FillColour = own;
  DrawFlatQuad(0);
  if (build.BuildState == 0) return;
  ConvergeFaceColour(own);
}

// One step of the face's palette entry towards its lit shade, written to
// the DAC at once.
void Renderer::ConvergeFaceColour(std::uint8_t own) {
  auto& build = state_.Build;
  display::Palette& palette = out_.CurrentPalette();
  const std::uint8_t goal = static_cast<std::uint8_t>(raster_.BaseShade - obj_.LightValue);
  out_.PortOut(kDacWriteIndex, own);
  int close = 0;
  for (int k = 0; k < 3; ++k) {
    std::uint8_t& component = palette[own * 3u + k];
    const int d = int{palette[goal * 3u + k]} - int{component};
    if (d > 0) ++component;
    if (d < 0) --component;
    if (d >= -1 && d <= 1) ++close;
    out_.PortOut(kDacData, component);
  }
  if (close == 3) {
    ++build.ConvergeCount;
    if (build.ConvergeCount == static_cast<std::uint16_t>(obj_.FaceCount)) ++build.BuildState;
  }
}

}  // namespace tar::render3d
