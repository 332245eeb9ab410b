// Frames for the lossless recordings: every pixel exactly the colour of the
// picture, taken by nearest pixel when the frame's size is not the
// picture's (whole multiples repeat each pixel; nothing is blended).
#pragma once

#include <cstdint>
#include <vector>

#include "hostkit/geometry.h"
#include "platform/vga.h"

namespace tar::host {

enum class LosslessPixels {
  Rgb24,  // red, green, blue a pixel
  Pal8,   // an index a pixel, then 256 palette entries of 4 bytes (blue,
          // green, red, 255: ffmpeg's in memory); the picture's own colours
};

class RgbFrameMaker {
 public:
  RgbFrameMaker(hostkit::Size frame, LosslessPixels pixels);
  hostkit::Size frameSize() const { return frame_; }
  // The frame of `picture`; valid until the next call.
  const std::vector<std::uint8_t>& make(const platform::Picture& picture);

 private:
  hostkit::Size frame_;
  LosslessPixels pixels_;
  std::vector<std::uint8_t> out_;
  std::vector<int> columns_, rows_;  // the picture's column and row for each of the frame's
  int sourceW_ = 0, sourceH_ = 0;
};

}  // namespace tar::host
