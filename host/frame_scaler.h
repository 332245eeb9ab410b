// Pictures of the emulated display into frames of one fixed size: the
// picture fills the largest 4:3 rectangle (even-sized) in the middle of the
// frame, scaled crisply, on black.
#pragma once

#include <memory>

#include "host/image.h"
#include "host/scaler.h"
#include "hostkit/geometry.h"
#include "platform/vga.h"

namespace tar::host {

class FrameScaler {
 public:
  explicit FrameScaler(hostkit::Size frame);
  hostkit::Size frameSize() const { return frame_; }
  // The frame for `picture`, valid until the next call.
  const Image& scale(const platform::Picture& picture);

 private:
  hostkit::Size frame_;
  hostkit::Rect inner_;
  Image out_;
  Image scaled_;
  std::unique_ptr<Resampler> resampler_;  // for the latest picture size
};

// The picture as an Image at its own size (a copy of its pixels).
Image nativeImage(const platform::Picture& picture);

}  // namespace tar::host
