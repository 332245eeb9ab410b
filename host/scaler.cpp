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

Resampler::Resampler(int sourceW, int sourceH, int targetW, int targetH)
    : sourceW_(sourceW),
      sourceH_(sourceH),
      targetW_(targetW),
      targetH_(targetH),
      columns_(makeAxis(sourceW, targetW)),
      rows_(makeAxis(sourceH, targetH)),
      across_(static_cast<std::size_t>(sourceH) * targetW * 3) {}

std::vector<Resampler::Tap> Resampler::tapsOf(const Axis& axis, int i) {
  return {axis.taps.begin() + axis.first[i], axis.taps.begin() + axis.first[i + 1]};
}
std::vector<Resampler::Tap> Resampler::columnTaps(int x) const { return tapsOf(columns_, x); }
std::vector<Resampler::Tap> Resampler::rowTaps(int y) const { return tapsOf(rows_, y); }

void Resampler::run(const std::uint8_t* rgb, Image& out) {
  out.width = targetW_;
  out.height = targetH_;
  out.rgb.resize(static_cast<std::size_t>(targetW_) * targetH_ * 3);

  // Across: each source row to the target width, 4 fraction bits kept.
  for (int y = 0; y < sourceH_; ++y) {
    const std::uint8_t* in = rgb + static_cast<std::size_t>(y) * sourceW_ * 3;
    std::uint16_t* o = across_.data() + static_cast<std::size_t>(y) * targetW_ * 3;
    for (int x = 0; x < targetW_; ++x, o += 3) {
      std::uint32_t r = 0, g = 0, b = 0;
      for (int t = columns_.first[x]; t < columns_.first[x + 1]; ++t) {
        const Tap tap = columns_.taps[t];
        const std::uint8_t* p = in + tap.source * 3;
        r += p[0] * tap.weight;
        g += p[1] * tap.weight;
        b += p[2] * tap.weight;
      }
      o[0] = static_cast<std::uint16_t>((r + 128) >> 8);
      o[1] = static_cast<std::uint16_t>((g + 128) >> 8);
      o[2] = static_cast<std::uint16_t>((b + 128) >> 8);
    }
  }

  // Down: each target row from the rows it covers.
  const std::size_t rowLength = static_cast<std::size_t>(targetW_) * 3;
  std::vector<std::uint32_t> sum(rowLength);
  for (int y = 0; y < targetH_; ++y) {
    std::fill(sum.begin(), sum.end(), 0u);
    for (int t = rows_.first[y]; t < rows_.first[y + 1]; ++t) {
      const Tap tap = rows_.taps[t];
      const std::uint16_t* in = across_.data() + static_cast<std::size_t>(tap.source) * rowLength;
      for (std::size_t i = 0; i < rowLength; ++i) sum[i] += in[i] * tap.weight;
    }
    std::uint8_t* o = out.rgb.data() + static_cast<std::size_t>(y) * rowLength;
    for (std::size_t i = 0; i < rowLength; ++i) {
      o[i] = static_cast<std::uint8_t>((sum[i] + (1u << 15)) >> 16);
    }
  }
}

}  // namespace tar::host
