// The DAC's 256 entries as palette files: GIMP's .gpl and JASC's .pal, with
// each 6-bit component as the 8-bit value the pictures show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tar::host {

enum class PaletteFormat { Gimp, Jasc };

// The format a file's ending names (.gpl, .pal; any case), or nothing.
std::optional<PaletteFormat> paletteFormatFor(const std::filesystem::path& file);

// The text of the file for `dac` (768 bytes: red, green, blue of each entry).
// GIMP's: a header with `name` and 16 columns, then a line per entry,
// "R G B" right-aligned in 3, a tab and "Index N (6-bit RR GG BB)" in hex.
// JASC's: "JASC-PAL", "0100", "256", then "R G B" per entry, lines ended by
// CR LF as that format has them.
std::string gimpPaletteText(std::span<const std::uint8_t> dac, std::string_view name);
std::string jascPaletteText(std::span<const std::uint8_t> dac);

// Writes the palette file `file` names by its ending. Throws HostFailure.
void writePaletteFile(const std::filesystem::path& file, std::span<const std::uint8_t> dac,
                      std::string_view name);

}  // namespace tar::host
