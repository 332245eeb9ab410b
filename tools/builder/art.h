// The show's pictures, drawn by the builder: the logo with its palette, the
// textures of the first bitmap set and the portraits of the second.
#pragma once

#include <vector>

#include "tools/builder/image.h"

namespace tar::tools {

// 320 x 200 in the palette of palette_plan.h.
Image DrawLogo();

// Six 55 x 64 textures (rows x columns) in the logo's palette.
std::vector<NamedImage> DrawTextures();

// Six grey portraits, levels 0..63, in the second set's stored sizes.
std::vector<NamedImage> DrawPortraits();

}  // namespace tar::tools
