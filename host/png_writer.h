// PNG files of the emulated display's pictures.
#pragma once

#include <filesystem>
#include <string>

#include "host/image.h"
#include "host/output_file.h"
#include "hostkit/geometry.h"

namespace tar::host {

// Writes `image` as an 8-bit RGB PNG with a pHYs chunk of `pixelsPerUnit`
// (unit unknown: only the aspect counts) into `file`, not yet put in place.
// The file holds nothing that depends on the time or the machine, so the
// same picture always gives the same bytes. Throws HostFailure naming the
// file and what went wrong.
void encodePng(OutputFile& file, const Image& image, hostkit::Size pixelsPerUnit);

// The same, as the complete file `path` (put in place only when whole).
void writePng(const std::filesystem::path& path, const Image& image, hostkit::Size pixelsPerUnit);

}  // namespace tar::host
