/*
 * Turns RGB pictures into planar YUV frames. The constructor places the picture's rectangle and
 * paints the whole frame black once; scale then converts each source pixel with yuvFor, resamples
 * luma and chroma separately and overwrites only that rectangle. The frame, the last picture and
 * the resamplers live on between calls, so an unchanged picture costs one comparison.
 */
#include "host/yuv_frame.h"

#include <algorithm>
#include <cstring>

namespace tar::host {

std::array<std::uint8_t, 3> yuvFor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Y = 16 + 219/255 (0.2126 R + 0.7152 G + 0.0722 B), 16 fraction bits;
  // Cb = 128 + 224/255 (B - Y') / 1.8556 and Cr = 128 + 224/255 (R - Y') / 1.5748,
  // 15 fraction bits, each row summing to 0 so that greys have no colour.
  constexpr std::int32_t yR = 11966, yG = 40254, yB = 4064;
  constexpr std::int32_t cbR = -3298, cbG = -11094, cbB = 14392;
  constexpr std::int32_t crR = 14392, crG = -13072, crB = -1320;
  // The 1 << 15 is half a unit, so the shift rounds to nearest. White sums to 56284 * 255 +
  // 1048576 + 32768 = 15433764, which >> 16 makes 235.
  const std::int32_t y = (yR * r + yG * g + yB * b + (16 << 16) + (1 << 15)) >> 16;
  // The 128 << 15 offset keeps the sum positive before the shift. Yellow, the lowest case, gives
  // -3669960 + 4194304 + 16384 = 540728, which >> 15 makes 16.
  const std::int32_t cb = (cbR * r + cbG * g + cbB * b + (128 << 15) + (1 << 14)) >> 15;
  const std::int32_t cr = (crR * r + crG * g + crB * b + (128 << 15) + (1 << 14)) >> 15;
  return {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(cb),
          static_cast<std::uint8_t>(cr)};
}

YuvFrameScaler::YuvFrameScaler(hostkit::Size frame) : frame_(frame) {
  inner_ = hostkit::fitRect(frame, 4, 3, true);
  // In an 854x480 frame the picture is 640 wide and x comes out as 107; moved to 106, it starts on
  // a chroma sample.
  inner_.x &= ~1;  // chroma samples cover whole 2x2 blocks of the picture
  inner_.y &= ~1;
  const std::size_t lumaSize = static_cast<std::size_t>(frame.width) * frame.height;
  out_.assign(lumaSize + lumaSize / 2, 0);
  // Black is Y 16 with both chroma planes at 128, not zero bytes. The borders are never painted
  // again.
  std::fill(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(lumaSize), 16);
  std::fill(out_.begin() + static_cast<std::ptrdiff_t>(lumaSize), out_.end(), 128);
}

const std::vector<std::uint8_t>& YuvFrameScaler::scale(const platform::Picture& picture) {
  // A refresh that shows what the last one showed gives the same frame.
  if (lumaScaler_ && picture.width == sourceW_ && picture.height == sourceH_ &&
      picture.rgb == last_)
    return out_;
  last_ = picture.rgb;
  if (!lumaScaler_ || picture.width != sourceW_ || picture.height != sourceH_) {
    sourceW_ = picture.width;
    sourceH_ = picture.height;
    // A resampler is built for one pair of sizes, so a new source size needs both made anew.
    lumaScaler_ = std::make_unique<Resampler>(sourceW_, sourceH_, inner_.width, inner_.height, 1);
    chromaScaler_ =
        std::make_unique<Resampler>(sourceW_, sourceH_, inner_.width / 2, inner_.height / 2, 2);
  }
  const std::size_t pixels = static_cast<std::size_t>(sourceW_) * sourceH_;
  luma_.resize(pixels);
  chroma_.resize(pixels * 2);
  const std::uint8_t* rgb = picture.rgb.data();
  for (std::size_t i = 0; i < pixels; ++i, rgb += 3) {
    const auto yuv = yuvFor(rgb[0], rgb[1], rgb[2]);
    luma_[i] = yuv[0];
    chroma_[2 * i] = yuv[1];
    chroma_[2 * i + 1] = yuv[2];
  }
  const std::size_t w = static_cast<std::size_t>(frame_.width),
                    h = static_cast<std::size_t>(frame_.height);
  lumaScaler_->runInto(luma_.data(), out_.data() + inner_.y * w + inner_.x, w);

  const int cw = inner_.width / 2, chh = inner_.height / 2;
  chromaScaled_.resize(static_cast<std::size_t>(cw) * chh * 2);
  chromaScaler_->runInto(chroma_.data(), chromaScaled_.data(), static_cast<std::size_t>(cw) * 2);
  std::uint8_t* cbPlane = out_.data() + w * h;
  std::uint8_t* crPlane = cbPlane + (w / 2) * (h / 2);
  for (int y = 0; y < chh; ++y) {
    const std::uint8_t* in = chromaScaled_.data() + static_cast<std::size_t>(y) * cw * 2;
    // The halves are exact because inner_.x and inner_.y are even. In the 854-wide frame a chroma
    // row has 427 samples and the picture starts at 53, so y = 1 begins at 427 + 53 = 480.
    const std::size_t row = (static_cast<std::size_t>(inner_.y / 2) + y) * (w / 2) + inner_.x / 2;
    for (int x = 0; x < cw; ++x) {
      cbPlane[row + x] = in[2 * x];
      crPlane[row + x] = in[2 * x + 1];
    }
  }
  return out_;
}

}  // namespace tar::host
