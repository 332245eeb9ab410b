// Reading the program file's appended resources, in stream order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "resources/resource_data.h"
#include "resources/resource_stream.h"

namespace tar::resources {

namespace layout = formats::layout;

// Scratch for stepping over the load image: the pixel pool, not yet in use.
inline constexpr std::size_t kLoadImageScratch = BitmapSet::kPoolSize;
inline constexpr std::size_t kFaceRecordBytes = layout::kFaceRecordSize;
inline constexpr int kStoredFaces = layout::kFaceRecords;

// Opens the program file, steps over its load image and reads the driver
// image, the faces, the sine table, both bitmap sets (each stashed) and the
// font. Returns the stream, open and standing at the logo picture.
ResourceStream ReadResources(platform::Machine& machine, ResourceData& data);

// Reads the rest of the stream (the music module) into `moduleArea` (the
// PlayerBlock's module area) in three reads of up to 65,520 bytes, none
// beyond the area's end. Returns the bytes read (at most 196,560; any further
// bytes stay unread).
std::size_t ReadModule(ResourceStream& stream, std::span<std::uint8_t> moduleArea);

}  // namespace tar::resources
