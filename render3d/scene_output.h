// What the box scenes need of the screen: the page to draw into, the scene
// rectangle restore, the flip, the palette and the DAC ports. DisplayOutput
// provides it from the real display; tests may supply their own.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "render3d/raster_state.h"

namespace tar::render3d {

class SceneOutput {
 public:
  virtual ~SceneOutput() = default;
  // The draw page as it is at this moment.
  virtual PageTarget DrawTarget() = 0;
  virtual void RestoreSceneRect() = 0;
  virtual void FlipPages() = 0;
  virtual display::Palette& CurrentPalette() = 0;
  virtual void PortOut(std::uint16_t port, std::uint8_t value) = 0;
};

class DisplayOutput final : public SceneOutput {
 public:
  explicit DisplayOutput(display::Display& display) : display_(display) {}
  PageTarget DrawTarget() override;
  void RestoreSceneRect() override;
  void FlipPages() override;
  display::Palette& CurrentPalette() override;
  void PortOut(std::uint16_t port, std::uint8_t value) override;

 private:
  display::Display& display_;
};

}  // namespace tar::render3d
