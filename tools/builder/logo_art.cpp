#include "tools/builder/art.h"
#include "tools/builder/palette_plan.h"

namespace tar::tools {

Image DrawLogo() {
  Image img(320, 200, 0);
  for (int y = 0; y < 184; ++y)
    for (int x = 0; x < 320; ++x) img.at(x, y) = plan::Backdrop(y * 30 / 184);
  return img;
}

}  // namespace tar::tools
