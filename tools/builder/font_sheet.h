// The Font sheet: 40 glyphs of 9 x 11 in 4 rows of 10, drawn from the
// character table's order, ink shaded by pixel row in colours 228..239.
#pragma once

#include "tools/builder/image.h"

namespace tar::tools {

Image DrawFontSheet();

}  // namespace tar::tools
