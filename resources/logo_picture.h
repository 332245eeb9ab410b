// The logo picture: the colour map into the target palette, the body into
// the background buffer; then the music module, and the stream is closed.
// The start-up hands over the memory each part goes to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/layout.h"
#include "resources/resource_stream.h"

namespace tar::resources {

namespace layout = formats::layout;

// The picture section is copied into the second screen page from this offset
// on, in 16-byte blocks, and may fill the page up to its end.
inline constexpr std::uint32_t kPictureScratchOffset = 64320;
inline constexpr std::size_t kPictureScratchSize = 64000;
inline constexpr std::size_t kPictureBlock = layout::kPictureBlock;
inline constexpr std::size_t kPictureMaxSection = kPictureScratchSize - kPictureBlock;
static_assert(kPictureMaxSection == layout::kPictureMaxBytes);
inline constexpr std::size_t kColourMapBytes = 768;
inline constexpr std::size_t kPicturePixels = layout::kPicturePixels;

// Where the picture goes: the colour map as 6-bit DAC values, the body's
// 320 x 200 pixels.
struct PictureTargets {
  std::span<std::uint8_t, kColourMapBytes> targetPalette;
  std::span<std::uint8_t, kPicturePixels> background;
};

// Reads the picture section and the free text up to "!!", fills the targets,
// reads the module into `moduleArea` unless it is empty (see ReadModule), and
// closes the stream. Returns the module's length (0 when not read).
std::size_t ReadLogoPicture(ResourceStream& stream, const PictureTargets& targets,
                            std::span<std::uint8_t> moduleArea);

}  // namespace tar::resources
