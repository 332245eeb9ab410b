// The page's icons, drawn from the logo: a square of its title's first
// letters and the planet, as the logo shows them on a 4:3 screen.
#pragma once

#include <string>
#include <vector>

#include "tools/builder/image.h"

namespace tar::tools {

// The sizes written, in pixels: a favicon and two app icons (192 serves as
// the touch icon too).
inline const std::vector<int> kIconSizes{32, 192, 512};

// The icon `size` pixels square as RGB bytes, row by row: the logo's square
// at columns [x0, x0 + w) and the rows that stand as tall on a 4:3 screen,
// each icon pixel the mean of the logo's colour over its area.
std::vector<std::uint8_t> DrawIcon(const Image& logo, const Palette& palette, int size);

// Writes icon-SIZE.png into `dir` for each of kIconSizes. Returns an error
// message, or an empty string.
std::string WriteIcons(const std::string& dir, const Image& logo, const Palette& palette);

}  // namespace tar::tools
