#include "host/scaler.h"

#include <algorithm>
#include <cstring>

namespace tar::host {

int prescaleFactor(int source, int target) {
  if (source <= 0 || target <= source) return 1;
  return (target + source - 1) / source;
}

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
      const auto weight = static_cast<std::uint32_t>((overlap * kOne + span / 2) / span);
      axis.taps.push_back({static_cast<int>(m), weight});
      sum += weight;
    }
    // Rounding may leave the weights a little off kOne: the largest takes it.
    auto largest = std::max_element(axis.taps.begin() + start, axis.taps.end(),
                                    [](const Tap& a, const Tap& b) { return a.weight < b.weight; });
    largest->weight += kOne - sum;
    // Taps too small to matter are dropped (their weight went to the largest).
    axis.taps.erase(std::remove_if(axis.taps.begin() + start, axis.taps.end(),
                                   [](const Tap& t) { return t.weight == 0; }),
                    axis.taps.end());
  }
  axis.first.push_back(static_cast<int>(axis.taps.size()));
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

void Resampler::run(const std::uint8_t* rgb, Image& out) {
  out.width = targetW_;
  out.height = targetH_;
  out.rgb.resize(static_cast<std::size_t>(targetW_) * targetH_ * 3);
  runInto(rgb, out.rgb.data(), static_cast<std::size_t>(targetW_) * 3);
}

// Across: each source row to the target width, 4 fraction bits kept.
template <int kChannels>
void Resampler::across(const std::uint8_t* source) {
  for (int y = 0; y < sourceH_; ++y) {
    const std::uint8_t* in = source + static_cast<std::size_t>(y) * sourceW_ * kChannels;
    std::uint16_t* o = across_.data() + static_cast<std::size_t>(y) * targetW_ * kChannels;
    for (int x = 0; x < targetW_; ++x, o += kChannels) {
      const int first = columns_.first[x], last = columns_.first[x + 1];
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
      for (int c = 0; c < kChannels; ++c) o[c] = static_cast<std::uint16_t>((sum[c] + 128) >> 8);
    }
  }
}

void Resampler::runInto(const std::uint8_t* source, std::uint8_t* target, std::size_t targetStride,
                        int rowBegin, int rowEnd) {
  rowBegin = std::clamp(rowBegin, 0, targetH_);
  rowEnd = rowEnd < 0 ? targetH_ : std::clamp(rowEnd, rowBegin, targetH_);
  switch (channels_) {
    case 1:
      across<1>(source);
      break;
    case 2:
      across<2>(source);
      break;
    case 3:
      across<3>(source);
      break;
    default:
      across<4>(source);
      break;
  }
  const int ch = channels_;

  // Down: each target row from the rows it covers. Rows with the same taps
  // as the row above are copies of it (most rows of an enlargement).
  const std::size_t rowLength = static_cast<std::size_t>(targetW_) * ch;
  sum_.resize(rowLength);
  for (int y = rowBegin; y < rowEnd; ++y) {
    std::uint8_t* o = target + static_cast<std::size_t>(y - rowBegin) * targetStride;
    const int first = rows_.first[y], count = rows_.first[y + 1] - first;
    if (y > rowBegin && count == rows_.first[y] - rows_.first[y - 1] &&
        std::equal(rows_.taps.begin() + first, rows_.taps.begin() + first + count,
                   rows_.taps.begin() + rows_.first[y - 1], [](const Tap& a, const Tap& b) {
                     return a.source == b.source && a.weight == b.weight;
                   })) {
      std::memcpy(o, o - targetStride, rowLength);
      continue;
    }
    const std::uint16_t* in0 =
        across_.data() + static_cast<std::size_t>(rows_.taps[first].source) * rowLength;
    if (count == 1) {  // the whole weight on one row
      for (std::size_t i = 0; i < rowLength; ++i)
        o[i] = static_cast<std::uint8_t>((in0[i] + 8u) >> 4);
      continue;
    }
    std::uint32_t* sum = sum_.data();
    const std::uint32_t w0 = rows_.taps[first].weight;
    for (std::size_t i = 0; i < rowLength; ++i) sum[i] = in0[i] * w0;
    for (int t = first + 1; t < first + count; ++t) {
      const std::uint16_t* in =
          across_.data() + static_cast<std::size_t>(rows_.taps[t].source) * rowLength;
      const std::uint32_t w = rows_.taps[t].weight;
      for (std::size_t i = 0; i < rowLength; ++i) sum[i] += in[i] * w;
    }
    for (std::size_t i = 0; i < rowLength; ++i)
      o[i] = static_cast<std::uint8_t>((sum[i] + (1u << 15)) >> 16);
  }
}

}  // namespace tar::host
