// Recording frames as the encoder takes them: 4:2:0 planar YUV with the
// BT.709 matrix in limited range, made here in integer arithmetic so that
// every machine gives the same bytes. The picture fills the largest 4:3
// rectangle in the middle of the frame, on black; each chroma sample is the
// average over the 2x2 luma samples it covers (centre siting).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/scaler.h"
#include "hostkit/geometry.h"
#include "platform/vga.h"

namespace tar::host {

// One RGB pixel in limited-range BT.709: Y 16..235, Cb and Cr 16..240.
std::array<std::uint8_t, 3> yuvFor(std::uint8_t r, std::uint8_t g, std::uint8_t b);

class YuvFrameScaler {
 public:
  // `frame` must have even sides.
  explicit YuvFrameScaler(hostkit::Size frame);
  hostkit::Size frameSize() const { return frame_; }
  // Y (w*h), then Cb and Cr (w/2*h/2 each); valid until the next call.
  const std::vector<std::uint8_t>& scale(const platform::Picture& picture);

 private:
  hostkit::Size frame_;
  hostkit::Rect inner_;
  std::vector<std::uint8_t> out_;
  std::vector<std::uint8_t> last_;  // the picture of out_
  std::vector<std::uint8_t> luma_, chroma_, chromaScaled_;
  std::unique_ptr<Resampler> lumaScaler_, chromaScaler_;
  int sourceW_ = 0, sourceH_ = 0;
};

}  // namespace tar::host
