/*
 * Sets up a Renderer on a caller's SceneOutput and keeps table access in bounds: the face count is
 * clamped, and a slot outside the table reads as (0, 0).
 */
#include "render3d/renderer.h"

#include <algorithm>

namespace tar::render3d {

// ownOutput_ stays null here; the caller keeps output, which must outlive the Renderer.
Renderer::Renderer(RenderState& state, const resources::PointSet& modelPoints,
                   const resources::SineTable& sineTable, const resources::BitmapSet& bitmaps,
                   SceneOutput& output)
    : state_(state),
      obj_(state.Object),
      raster_(state.Raster),
      model_(modelPoints),
      sine_(sineTable),
      bitmaps_(bitmaps),
      out_(output) {}

Renderer::~Renderer() = default;

// The faces a frame visits: FaceCount, but never more than the tables hold.
int Renderer::FacesToDraw() const { return std::clamp<int>(obj_.FaceCount, 0, kMaxFaces); }

ScreenPoint Renderer::Slot(int slot) const {
  if (slot < 0 || slot >= ScreenPointTable::kSlots) return {};
  return {obj_.PointTable.X[slot], obj_.PointTable.Y[slot]};
}

}  // namespace tar::render3d
