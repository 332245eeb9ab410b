#include "formats/chunk_scan.h"

#include <cstring>

namespace tar::formats {

std::optional<std::size_t> FindChunk(std::span<const std::uint8_t> scratch, std::size_t first,
                                     const char (&id)[5]) {
  for (std::size_t i = first; i + 4 <= scratch.size(); ++i) {
    // The whole identifier is compared only where its first letter stands.
    if (scratch[i] == static_cast<std::uint8_t>(id[0]) && std::memcmp(&scratch[i], id, 4) == 0) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace tar::formats
