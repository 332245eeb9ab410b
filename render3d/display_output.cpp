#include "render3d/scene_output.h"

#include "platform/machine.h"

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

}  // namespace tar::render3d
