// The ByteRun1 run-length scheme of the picture body: the reader's decoder
// and the builder's row encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tar::formats {

struct ByteRun1Result {
  std::size_t written = 0;   // bytes put into the destination
  std::size_t consumed = 0;  // source bytes used
};

// Decodes until the destination is full or the source is used up. Control n
// (signed): 0..127 copies n + 1 bytes, -127..-1 repeats the next byte -n + 1
// times, -128 is skipped. A run that would pass the destination's end is cut
// there; a run whose bytes the source lacks ends the decoding.
ByteRun1Result DecodeByteRun1(std::span<const std::uint8_t> source,
                              std::span<std::uint8_t> destination);

// ByteRun1 of one row, greedy, with a new packet forced to start at each
// pixel listed in `breaks` (the builder's way of moving bytes). `owner`, if
// given, receives for each output byte the pixel whose packet it belongs to.
std::vector<std::uint8_t> EncodeByteRun1Row(const std::uint8_t* row, int width,
                                            const std::vector<int>& breaks = {},
                                            std::vector<int>* owner = nullptr);

}  // namespace tar::formats
