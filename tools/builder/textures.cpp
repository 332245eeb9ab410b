#include "tools/builder/art.h"
#include "tools/builder/palette_plan.h"

namespace tar::tools {

std::vector<NamedImage> DrawTextures() {
  std::vector<NamedImage> out;
  for (int i = 0; i < 6; ++i) {
    Image img(64, 55);
    for (int y = 0; y < 55; ++y)
      for (int x = 0; x < 64; ++x) img.at(x, y) = static_cast<std::uint8_t>(((x / 8 + y / 8 + i) % 2) ? 20 + i * 6 : 113 + i);
    out.push_back({"texture" + std::to_string(i), img});
  }
  return out;
}

}  // namespace tar::tools
