/*
 * Resizes pictures of bytes by area averaging in fixed point: each target pixel is the weighted
 * mean of the source pixels it covers. The constructor works out these weights once for columns
 * and rows. A run then goes across, from the source into across_, and down, from across_ into the
 * target. The two passes can be used apart to redraw only a changed part, so downInto() relies on
 * across_ having been filled before.
 */
#include "host/scaler.h"

#include <algorithm>
#include <cstring>

namespace tar::host {

// Rounded up, so that the enlargement is never smaller than the target: 320 to 960 gives 3, 320 to
// 1000 gives 4. Shrinking gives 1.
int prescaleFactor(int source, int target) {
  if (source <= 0 || target <= source) return 1;
  return (target + source - 1) / source;
}

// Both factors must be at least 1. The first row of each group is built pixel by pixel, and the
// others are copied from it.
void prescale(const std::uint8_t* rgb, int width, int height, int kx, int ky, Image& out) {
  out.width = width * kx;
  out.height = height * ky;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  const std::size_t outRow = static_cast<std::size_t>(out.width) * 3;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.rgb.data() + static_cast<std::size_t>(y) * ky * outRow;
    const std::uint8_t* in = rgb + static_cast<std::size_t>(y) * width * 3;
    std::uint8_t* o = row;
    for (int x = 0; x < width; ++x, in += 3) {
      for (int r = 0; r < kx; ++r, o += 3) {
        o[0] = in[0];
        o[1] = in[1];
        o[2] = in[2];
      }
    }
    for (int r = 1; r < ky; ++r) std::memcpy(row + r * outRow, row, outRow);
  }
}

// Both lengths must be at least 1, or a target pixel would have no tap to correct. For 2 to 3, k
// is 2, span 4 and cell 6: target 0 covers [0, 4), all in source 0; target 1 covers [4, 8), half
// in each; target 2 covers [8, 12), all in source 1.
Resampler::Axis Resampler::makeAxis(int source, int target) {
  // In units of 1/(k * target) of a source pixel: source pixel m spans
  // [m*k*target, (m+1)*k*target) and target pixel i spans [i*P, (i+1)*P)
  // with P = source*k, the length of the enlarged picture.
  const std::int64_t k = prescaleFactor(source, target);
  const std::int64_t span = source * k;
  const std::int64_t cell = k * target;
  Axis axis;
  for (int i = 0; i < target; ++i) {
    axis.first.push_back(static_cast<int>(axis.taps.size()));
    const std::int64_t begin = i * span, end = (i + 1) * span;
    const std::size_t start = axis.taps.size();
    std::uint32_t sum = 0;
    for (std::int64_t m = begin / cell; m < source && m * cell < end; ++m) {
      const std::int64_t overlap = std::min(end, (m + 1) * cell) - std::max(begin, m * cell);
      if (overlap <= 0) continue;
      // The covered share of kOne, rounded to nearest.
      const auto weight = static_cast<std::uint32_t>((overlap * kOne + span / 2) / span);
      axis.taps.push_back({static_cast<int>(m), weight});
      sum += weight;
    }
    // Rounding may leave the weights a little off kOne: the largest takes it.
    auto largest = std::max_element(axis.taps.begin() + start, axis.taps.end(),
                                    [](const Tap& a, const Tap& b) { return a.weight < b.weight; });
    // An exact sum keeps flat areas at their own value. For 3 to 1 each weight is 1365, 4095 in
    // all, so one becomes 1366. When the sum is too large, the unsigned difference wraps and the
    // addition still comes out right.
    largest->weight += kOne - sum;
    // Taps too small to matter are dropped (their weight went to the largest).
    axis.taps.erase(std::remove_if(axis.taps.begin() + start, axis.taps.end(),
                                   [](const Tap& t) { return t.weight == 0; }),
                    axis.taps.end());
  }
  // A closing entry, so that first[i + 1] also ends the last pixel's taps.
  axis.first.push_back(static_cast<int>(axis.taps.size()));
  for (int i = 0; i < target; ++i) {
    axis.lowest.push_back(axis.taps[axis.first[i]].source);
    axis.highest.push_back(axis.taps[axis.first[i + 1] - 1].source);
  }
  return axis;
}

Resampler::Resampler(int sourceW, int sourceH, int targetW, int targetH, int channels)
    : sourceW_(sourceW),
      sourceH_(sourceH),
      targetW_(targetW),
      targetH_(targetH),
      channels_(channels),
      columns_(makeAxis(sourceW, targetW)),
      rows_(makeAxis(sourceH, targetH)),
      across_(static_cast<std::size_t>(sourceH) * targetW * channels) {}

std::vector<Resampler::Tap> Resampler::tapsOf(const Axis& axis, int i) {
  return {axis.taps.begin() + axis.first[i], axis.taps.begin() + axis.first[i + 1]};
}
std::vector<Resampler::Tap> Resampler::columnTaps(int x) const { return tapsOf(columns_, x); }

// Rows are packed at 3 bytes a pixel, which fits a resampler made for three channels.
void Resampler::run(const std::uint8_t* rgb, Image& out) {
  out.width = targetW_;
  out.height = targetH_;
  out.rgb.resize(static_cast<std::size_t>(targetW_) * targetH_ * 3);
  runInto(rgb, out.rgb.data(), static_cast<std::size_t>(targetW_) * 3);
}

// Across: each source row to the target width, 4 fraction bits kept.
template <int kChannels>
void Resampler::across(const std::uint8_t* source, int rowBegin, int rowEnd, int columnBegin,
                       int columnEnd) {
  // Rows of across_ are numbered like the source's and columns like the target's, so a part can be
  // redone in place.
  for (int y = rowBegin; y < rowEnd; ++y) {
    const std::uint8_t* in = source + static_cast<std::size_t>(y) * sourceW_ * kChannels;
    std::uint16_t* o =
        across_.data() + (static_cast<std::size_t>(y) * targetW_ + columnBegin) * kChannels;
    for (int x = columnBegin; x < columnEnd; ++x, o += kChannels) {
      const int first = columns_.first[x], last = columns_.first[x + 1];
      // A lone tap weighs exactly kOne, so the shift gives what the sum below would. The shifts in
      // both passes take kOne to be 4096.
      if (last - first == 1) {  // the whole weight on one column
        const std::uint8_t* p = in + columns_.taps[first].source * kChannels;
        for (int c = 0; c < kChannels; ++c) o[c] = static_cast<std::uint16_t>(p[c] << 4);
        continue;
      }
      std::uint32_t sum[kChannels] = {};
      for (int t = first; t < last; ++t) {
        const Tap tap = columns_.taps[t];
        const std::uint8_t* p = in + tap.source * kChannels;
        for (int c = 0; c < kChannels; ++c) sum[c] += p[c] * tap.weight;
      }
      // At most 255 * 4096, which leaves 4080 after the shift and fits 16 bits.
      for (int c = 0; c < kChannels; ++c) o[c] = static_cast<std::uint16_t>((sum[c] + 128) >> 8);
    }
  }
}

// Chooses the channel count once a call, so that it is a constant in the inner loops. Any count
// but 1 to 3 runs as four.
void Resampler::across(const std::uint8_t* source, int rowBegin, int rowEnd, int columnBegin,
                       int columnEnd) {
  switch (channels_) {
    case 1:
      across<1>(source, rowBegin, rowEnd, columnBegin, columnEnd);
      break;
    case 2:
      across<2>(source, rowBegin, rowEnd, columnBegin, columnEnd);
      break;
    case 3:
      across<3>(source, rowBegin, rowEnd, columnBegin, columnEnd);
      break;
    default:
      across<4>(source, rowBegin, rowEnd, columnBegin, columnEnd);
      break;
  }
}

// The half-open range of target pixels that use source pixels [from, to). For 2 to 3, highest is
// 0, 1, 1 and lowest 0, 0, 1, so source [1, 2) reaches targets [1, 3).
std::pair<int, int> Resampler::Axis::reach(int from, int to) const {
  // Both ends of the taps only grow from one target pixel to the next.
  const auto begin = std::lower_bound(highest.begin(), highest.end(), from) - highest.begin();
  const auto end = std::lower_bound(lowest.begin(), lowest.end(), to) - lowest.begin();
  return {static_cast<int>(begin), static_cast<int>(std::max(begin, end))};
}

// The source rectangle is cut to the picture first; one wholly outside gives an empty result.
hostkit::Rect Resampler::reach(const hostkit::Rect& source) const {
  const int x0 = std::clamp(source.x, 0, sourceW_);
  const int x1 = std::clamp(source.x + source.width, x0, sourceW_);
  const int y0 = std::clamp(source.y, 0, sourceH_);
  const int y1 = std::clamp(source.y + source.height, y0, sourceH_);
  if (x0 == x1 || y0 == y1) return {};
  const auto [left, right] = columns_.reach(x0, x1);
  const auto [top, bottom] = rows_.reach(y0, y1);
  return {left, top, right - left, bottom - top};
}

// Redoes only the changed rows, and in them only the columns that depend on the change. The rest
// of across_ must still hold an earlier pass over the same picture; downInto() over reach(changed)
// then brings the target up to date.
void Resampler::acrossChanged(const std::uint8_t* source, const hostkit::Rect& changed) {
  const hostkit::Rect r = reach(changed);
  if (r.width <= 0 || r.height <= 0) return;
  const int y0 = std::max(changed.y, 0);
  const int y1 = std::min(changed.y + changed.height, sourceH_);
  across(source, y0, y1, r.x, r.x + r.width);
}

// A negative rowEnd means down to the bottom. The target's first row receives row rowBegin, not
// row 0.
void Resampler::runInto(const std::uint8_t* source, std::uint8_t* target, std::size_t targetStride,
                        int rowBegin, int rowEnd) {
  rowBegin = std::clamp(rowBegin, 0, targetH_);
  rowEnd = rowEnd < 0 ? targetH_ : std::clamp(rowEnd, rowBegin, targetH_);
  across(source, 0, sourceH_, 0, targetW_);
  downInto(target, targetStride, {0, rowBegin, targetW_, rowEnd - rowBegin});
}

// The target points at the pixel for area.x, area.y. Parts of the area outside the picture are
// skipped, without shifting the rest.
void Resampler::downInto(std::uint8_t* target, std::size_t targetStride,
                         const hostkit::Rect& area) {
  const int ch = channels_;
  const int x0 = std::clamp(area.x, 0, targetW_);
  const int x1 = std::clamp(area.x + area.width, x0, targetW_);
  const int y0 = std::clamp(area.y, 0, targetH_);
  const int y1 = std::clamp(area.y + area.height, y0, targetH_);
  // Where area.x, area.y would be, had the area been cut to the target.
  target += static_cast<std::ptrdiff_t>(y0 - area.y) * static_cast<std::ptrdiff_t>(targetStride) +
            static_cast<std::ptrdiff_t>(x0 - area.x) * ch;

  // Down: each target row from the rows it covers. Rows with the same taps
  // as the row above are copies of it (most rows of an enlargement).
  const std::size_t rowLength = static_cast<std::size_t>(targetW_) * ch;
  const std::size_t offset = static_cast<std::size_t>(x0) * ch;
  const std::size_t length = static_cast<std::size_t>(x1 - x0) * ch;
  if (length == 0) return;
  sum_.resize(rowLength);
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* o = target + static_cast<std::size_t>(y - y0) * targetStride;
    const int first = rows_.first[y], count = rows_.first[y + 1] - first;
    // The first row of the area is always computed, since the row above it may not be in the
    // caller's buffer.
    if (y > y0 && count == rows_.first[y] - rows_.first[y - 1] &&
        std::equal(rows_.taps.begin() + first, rows_.taps.begin() + first + count,
                   rows_.taps.begin() + rows_.first[y - 1], [](const Tap& a, const Tap& b) {
                     return a.source == b.source && a.weight == b.weight;
                   })) {
      std::memcpy(o, o - targetStride, length);
      continue;
    }
    const std::uint16_t* in0 =
        across_.data() + static_cast<std::size_t>(rows_.taps[first].source) * rowLength + offset;
    if (count == 1) {  // the whole weight on one row
      // Adding 8 rounds the 4 fraction bits: 4080 gives 255.
      for (std::size_t i = 0; i < length; ++i) o[i] = static_cast<std::uint8_t>((in0[i] + 8u) >> 4);
      continue;
    }
    std::uint32_t* sum = sum_.data();
    const std::uint32_t w0 = rows_.taps[first].weight;
    // Here 4 fraction bits meet the weight's 12, hence the shift by 16 at the end. The largest
    // sum, 4080 * 4096, fits 32 bits and comes back as 255.
    for (std::size_t i = 0; i < length; ++i) sum[i] = in0[i] * w0;
    for (int t = first + 1; t < first + count; ++t) {
      const std::uint16_t* in =
          across_.data() + static_cast<std::size_t>(rows_.taps[t].source) * rowLength + offset;
      const std::uint32_t w = rows_.taps[t].weight;
      for (std::size_t i = 0; i < length; ++i) sum[i] += in[i] * w;
    }
    for (std::size_t i = 0; i < length; ++i)
      o[i] = static_cast<std::uint8_t>((sum[i] + (1u << 15)) >> 16);
  }
}

}  // namespace tar::host
