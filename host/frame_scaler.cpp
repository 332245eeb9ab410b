/*
 * Turns each picture into an RGB frame, keeping its buffers and resampler between calls and making
 * a new resampler only when the picture's size changes.
 */
#include "host/frame_scaler.h"

#include <algorithm>
#include <cstring>

namespace tar::host {

FrameScaler::FrameScaler(hostkit::Size frame)
    : frame_(frame), inner_(hostkit::fitRect(frame, 4, 3, true)), out_(frame.width, frame.height) {}

const Image& FrameScaler::scale(const platform::Picture& picture) {
  if (!resampler_ || resampler_->sourceWidth() != picture.width ||
      resampler_->sourceHeight() != picture.height) {
    resampler_ =
        std::make_unique<Resampler>(picture.width, picture.height, inner_.width, inner_.height);
  }
  // With a 4:3 frame there are no borders, so the resampler writes straight into the frame.
  if (inner_.width == frame_.width && inner_.height == frame_.height) {
    resampler_->run(picture.rgb.data(), out_);
    return out_;
  }
  resampler_->run(picture.rgb.data(), scaled_);
  out_.rgb.assign(out_.rgb.size(), 0);
  const std::size_t frameStride = static_cast<std::size_t>(frame_.width) * 3;
  const std::size_t innerStride = static_cast<std::size_t>(inner_.width) * 3;
  for (int y = 0; y < inner_.height; ++y) {
    // Rows are packed at 3 bytes a pixel: in a 1920x1080 frame the picture is 1440 wide at x =
    // 240, so each row starts 720 bytes in.
    std::memcpy(out_.rgb.data() + (inner_.y + y) * frameStride + inner_.x * 3,
                scaled_.rgb.data() + y * innerStride, innerStride);
  }
  return out_;
}

Image nativeImage(const platform::Picture& picture) {
  Image image;
  image.width = picture.width;
  image.height = picture.height;
  image.rgb = picture.rgb;
  return image;
}

}  // namespace tar::host
