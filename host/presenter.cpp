/*
 * Fits the picture's shape into the output, then changes only the height, so the width stays as
 * fitted.
 */
#include "host/presenter.h"

#include <cmath>

namespace tar::host {

hostkit::Rect pictureRect(hostkit::Size output, hostkit::Size picture, bool squarePixels,
                          std::uint8_t miscOutput) {
  hostkit::Rect r = squarePixels ? hostkit::fitRect(output, picture.width, picture.height)
                                 : hostkit::fitRect(output, 4, 3);
  const int height =
      static_cast<int>(std::lround(r.height * hostkit::monitorHeightFactor(miscOutput)));
  // Needs the fitted height, so it comes before the assignment below.
  r.y += (r.height - height) / 2;
  r.height = height;
  return r;
}

}  // namespace tar::host
