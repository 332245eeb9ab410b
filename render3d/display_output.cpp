/*
 * Connects the box renderer to the real display: requests are passed on to the Display or its
 * machine, and the constructor here lets a Renderer make and own that adapter.
 */
#include "platform/machine.h"
#include "render3d/renderer.h"
#include "render3d/scene_output.h"

namespace tar::render3d {

PageTarget DisplayOutput::DrawTarget() {
  return PageTarget{display_.machine().videoWindow().data(),
                    display::kPageOffset[display_.state().DrawPageIndex & 1]};
}

void DisplayOutput::RestoreSceneRect() { display_.RestoreSceneRect(); }

void DisplayOutput::FlipPages() { display_.FlipPages(); }

display::Palette& DisplayOutput::CurrentPalette() { return display_.state().CurrentPalette; }

void DisplayOutput::PortOut(std::uint16_t port, std::uint8_t value) {
  display_.machine().out(port, value);
}

// out_ refers to the object held by ownOutput_, so ownOutput_ must stay declared before out_ in
// the class: members are initialised in declaration order.
Renderer::Renderer(RenderState& state, const resources::PointSet& modelPoints,
                   const resources::SineTable& sineTable, const resources::BitmapSet& bitmaps,
                   display::Display& display)
    : state_(state),
      obj_(state.Object),
      raster_(state.Raster),
      model_(modelPoints),
      sine_(sineTable),
      bitmaps_(bitmaps),
      ownOutput_(std::make_unique<DisplayOutput>(display)),
      out_(*ownOutput_) {}

}  // namespace tar::render3d
