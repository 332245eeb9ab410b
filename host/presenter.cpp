#include "host/presenter.h"

#include <cmath>

namespace tar::host {

Rect pictureRect(Size output, Size picture, bool squarePixels, std::uint8_t miscOutput) {
  Rect r = squarePixels ? fitRect(output, picture.width, picture.height) : fitRect(output, 4, 3);
  const int height = static_cast<int>(std::lround(r.height * monitorHeightFactor(miscOutput)));
  r.y += (r.height - height) / 2;
  r.height = height;
  return r;
}

}  // namespace tar::host
