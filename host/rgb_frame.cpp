#include "host/rgb_frame.h"

#include <algorithm>
#include <unordered_map>

namespace tar::host {

RgbFrameMaker::RgbFrameMaker(hostkit::Size frame, LosslessPixels pixels)
    : frame_(frame), pixels_(pixels) {
  const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
  out_.resize(pixels == LosslessPixels::Rgb24 ? count * 3 : count + 1024);
}

const std::vector<std::uint8_t>& RgbFrameMaker::make(const platform::Picture& picture) {
  if (picture.width != sourceW_ || picture.height != sourceH_) {
    sourceW_ = picture.width;
    sourceH_ = picture.height;
    columns_.resize(static_cast<std::size_t>(frame_.width));
    rows_.resize(static_cast<std::size_t>(frame_.height));
    // The picture's pixel whose area holds the centre of the frame's.
    for (int x = 0; x < frame_.width; ++x) {
      columns_[static_cast<std::size_t>(x)] =
          static_cast<int>((std::int64_t{2} * x + 1) * sourceW_ / (2 * frame_.width));
    }
    for (int y = 0; y < frame_.height; ++y) {
      rows_[static_cast<std::size_t>(y)] =
          static_cast<int>((std::int64_t{2} * y + 1) * sourceH_ / (2 * frame_.height));
    }
  }
  const std::size_t count = static_cast<std::size_t>(frame_.width) * frame_.height;
  if (picture.rgb.empty()) {
    std::fill(out_.begin(), out_.end(), std::uint8_t{0});
    return out_;
  }
  auto source = [&](int x, int y) {
    return picture.rgb.data() + (static_cast<std::size_t>(rows_[static_cast<std::size_t>(y)]) *
                                     static_cast<std::size_t>(sourceW_) +
                                 static_cast<std::size_t>(columns_[static_cast<std::size_t>(x)])) *
                                    3;
  };
  if (pixels_ == LosslessPixels::Rgb24) {
    std::uint8_t* o = out_.data();
    for (int y = 0; y < frame_.height; ++y) {
      for (int x = 0; x < frame_.width; ++x, o += 3) std::copy_n(source(x, y), 3, o);
    }
    return out_;
  }
  // The picture's colours in the order first met; a picture of the DAC has
  // at most 256 (a further one, which cannot come, would take entry 0).
  std::unordered_map<std::uint32_t, std::uint8_t> index;
  std::uint8_t* palette = out_.data() + count;
  // Unused entries opaque black: an entry with alpha below full would be
  // taken for the transparent colour.
  for (std::size_t e = 0; e < 256; ++e) {
    std::fill_n(palette + e * 4, 3, std::uint8_t{0});
    palette[e * 4 + 3] = 255;
  }
  std::uint8_t* o = out_.data();
  for (int y = 0; y < frame_.height; ++y) {
    for (int x = 0; x < frame_.width; ++x) {
      const std::uint8_t* p = source(x, y);
      const std::uint32_t key = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
      auto [it, added] = index.try_emplace(key, static_cast<std::uint8_t>(index.size()));
      if (added && index.size() <= 256) {
        std::uint8_t* entry = palette + std::size_t{it->second} * 4;
        entry[0] = p[2];
        entry[1] = p[1];
        entry[2] = p[0];
        entry[3] = 255;
      } else if (added) {
        it->second = 0;
      }
      *o++ = it->second;
    }
  }
  return out_;
}

}  // namespace tar::host
