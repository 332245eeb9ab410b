// Encodes a bitmap set section: records of rows, columns and pixels, ended
// by the word "SP".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/builder/image.h"

namespace tar::tools {

struct EncodedSection {
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> errors;
};

// Checks that the set fits the reader (sizes 1..255, at most ten bitmaps,
// pixel bytes within the pool and the stash of `stash_size` bytes).
EncodedSection EncodeBitmapSet(std::span<const Image> bitmaps, std::size_t stash_size,
                               const std::string& name);

}  // namespace tar::tools
