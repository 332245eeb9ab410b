// Finding a chunk of the logo picture's FORM the way the reader does: by its
// four-letter identifier at any byte, not by walking the chunk lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tar::formats {

// Where `id` starts in scratch[first, end): byte steps, any alignment, the
// whole identifier inside the range.
std::optional<std::size_t> FindChunk(std::span<const std::uint8_t> scratch, std::size_t first,
                                     const char (&id)[5]);

}  // namespace tar::formats
