// The logo picture: the colour map into the target palette, the body into
// the background buffer; then the music module, and the stream is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/layout.h"
#include "resources/resource_stream.h"

namespace tar::display {
struct DisplayState;
}
namespace tar::sound {
struct MusicState;
}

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

// Reads the picture section and the free text up to "!!", fills the target
// palette and the background buffer, reads the module when music is
// available, and closes the stream. Returns the module's length (0 when not
// read). `playerBlock` is the PlayerBlock (see ReadModule).
std::size_t ReadLogoPicture(ResourceStream& stream, display::DisplayState& display,
                            sound::MusicState& music, std::uint8_t* playerBlock);

}  // namespace tar::resources
