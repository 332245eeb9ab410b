#include "resources/layout.h"
#include "tools/builder/art.h"

namespace tar::tools {

std::vector<NamedImage> DrawPortraits() {
  std::vector<NamedImage> out;
  int i = 0;
  for (const auto& s : resources::layout::kSecondSetSizes) {
    Image img(s.columns, s.rows);
    for (int y = 0; y < s.rows; ++y)
      for (int x = 0; x < s.columns; ++x) img.at(x, y) = static_cast<std::uint8_t>((x * 63) / s.columns);
    out.push_back({"portrait" + std::to_string(i++), img});
  }
  return out;
}

}  // namespace tar::tools
