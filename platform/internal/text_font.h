// Reading the 8x16 code page 437 font of the text screen (text_font.h).
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/text_font.h"

namespace tar::platform {

// Reads a gzip-compressed PSF1 font of 8x16 glyphs; when that fails, gives
// `warn` one line naming the file and the fault, and gives the built-in font.
TextFont loadTextFont(const std::filesystem::path& file,
                      const std::function<void(std::string_view)>& warn);
// The plain built-in font: box-drawing and block characters drawn by rule,
// every other visible character a hollow box.
TextFont builtInTextFont();

}  // namespace tar::platform
