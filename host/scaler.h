// Scaling the emulated display's picture for a window, a video or a PNG.
//
// "Crisp" scaling: every source pixel is first repeated a whole number of
// times in each direction (the smallest factors that reach the target size),
// then the enlarged picture is averaged down over the exact area each target
// pixel covers. No source pixel comes out wider or taller than another, and
// the edges between pixels are at most one target pixel soft.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/image.h"
#include "hostkit/geometry.h"

namespace tar::host {

// The smallest whole factor that makes `source` at least `target` long (>= 1).
int prescaleFactor(int source, int target);

// Repeats every pixel kx times across and ky times down.
void prescale(const std::uint8_t* rgb, int width, int height, int kx, int ky, Image& out);

class Resampler {
 public:
  // For pictures of sourceW x sourceH into targetW x targetH, with
  // `channels` (1 to 4) interleaved 8-bit components a pixel.
  Resampler(int sourceW, int sourceH, int targetW, int targetH, int channels = 3);

  int sourceWidth() const { return sourceW_; }
  int sourceHeight() const { return sourceH_; }
  int targetWidth() const { return targetW_; }
  int targetHeight() const { return targetH_; }

  // `rgb` holds sourceW * sourceH * 3 bytes; `out` is resized to the target.
  void run(const std::uint8_t* rgb, Image& out);
  // Any channel count: target rows [rowBegin, rowEnd) (all by default) of
  // targetW pixels, `targetStride` bytes apart, are written from `target` on
  // (which receives row rowBegin).
  void runInto(const std::uint8_t* source, std::uint8_t* target, std::size_t targetStride,
               int rowBegin = 0, int rowEnd = -1);

  // Redrawing what changed. The target pixels whose taps read any source
  // pixel of `source` (a rectangle in the source; empty when it is).
  hostkit::Rect reach(const hostkit::Rect& source) const;
  // After a run, for a new source that differs from the last one only inside
  // some rectangles: acrossChanged for every one of them first, then
  // downInto for each target rectangle to draw (their reach, or a part of
  // it), gives the pixels a whole run would. `target` receives target pixel
  // (area.x, area.y); its rows are `targetStride` bytes apart.
  void acrossChanged(const std::uint8_t* source, const hostkit::Rect& changed);
  void downInto(std::uint8_t* target, std::size_t targetStride, const hostkit::Rect& area);

  // One source-to-target weight. Weights of one target pixel sum to kOne.
  struct Tap {
    int source;
    std::uint32_t weight;
  };
  static constexpr std::uint32_t kOne = 1u << 12;
  // The taps of target column x (for tests).
  std::vector<Tap> columnTaps(int x) const;

 private:
  struct Axis {
    std::vector<int> first;            // index into taps of each target pixel's first tap
    std::vector<Tap> taps;             // target pixel i owns taps[first[i] .. first[i+1])
    std::vector<int> lowest, highest;  // each target pixel's first and last source
    // The target pixels [begin, end) that read any of the sources [from, to).
    std::pair<int, int> reach(int from, int to) const;
  };
  static Axis makeAxis(int source, int target);
  static std::vector<Tap> tapsOf(const Axis& axis, int i);
  // Source rows [rowBegin, rowEnd) into target columns [columnBegin,
  // columnEnd) of across_.
  void across(const std::uint8_t* source, int rowBegin, int rowEnd, int columnBegin, int columnEnd);
  template <int kChannels>
  void across(const std::uint8_t* source, int rowBegin, int rowEnd, int columnBegin, int columnEnd);

  int sourceW_, sourceH_, targetW_, targetH_, channels_;
  Axis columns_, rows_;
  std::vector<std::uint16_t> across_;  // source rows scaled across, 8.4 fixed point
  std::vector<std::uint32_t> sum_;     // one target row being summed
};

}  // namespace tar::host
