// Previews a person can look at and listen to: PNGs of the pictures through
// their palettes and a WAV of the module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/builder/image.h"

namespace tar::tools {

// Writes an RGB PNG of `img` through `palette`, each pixel `scale` times in
// both directions. Returns an error message, or an empty string.
std::string WritePng(const std::string& path, const Image& img, const Palette& palette, int scale);

// Writes an 8-bit RGB PNG of `width` x `height` pixels, `rgb` row by row.
std::string WriteRgbPng(const std::string& path, int width, int height,
                        const std::vector<std::uint8_t>& rgb);

// Lays images out side by side on a sheet with a gap of `gap` pixels.
Image SideBySide(const std::vector<Image>& images, int gap, std::uint8_t background);

// Renders the module with libxmp (16-bit mono, 22,050 Hz) for up to
// `max_seconds`, stopping at the song's first loop. Returns an error or "".
std::string WriteModuleWav(const std::string& path, const std::vector<std::uint8_t>& module,
                           int max_seconds, double* seconds_out);

// The palette with entries 0..63 as the grey ramp of the portrait scenes.
Palette WithGreyRamp(Palette p);

}  // namespace tar::tools
