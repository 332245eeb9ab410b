// The show's data area: every shared variable of the program in one object,
// grouped by the folder whose code they steer.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "effects/text_scroller.h"
#include "effects/wobble.h"
#include "render3d/raster_state.h"
#include "render3d/scene_state.h"
#include "resources/resource_data.h"
#include "sound/music_state.h"

namespace tar::show {

// The program's own variables.
struct ControlState {
  std::uint8_t TimingToggle = 0;    // flipped by n, never reset
  std::int16_t RememberedZoom = 0;  // phase 12's Zoom, the floor of phase 13
};

struct DataArea {
  display::DisplayState Display;
  render3d::RenderState Render;
  resources::ResourceData Resources;
  sound::MusicState Music;
  effects::WobbleState Wobble;
  effects::TextScrollerState Scroller;
  ControlState Control;
};

}  // namespace tar::show
