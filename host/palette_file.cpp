/*
 * Builds palette files in memory from the DAC's bytes and writes them out in one go.
 * writePaletteFile() picks the format by the file's ending and checks the DAC's size before it
 * calls a text builder; the builders themselves index 768 bytes unchecked, so a direct caller must
 * pass that many.
 */
#include "host/palette_file.h"

#include <cstdio>

#include "host/host_failure.h"
#include "host/output_file.h"
#include "platform/lower_case.h"
#include "platform/machine_view.h"

namespace tar::host {

std::optional<PaletteFormat> paletteFormatFor(const std::filesystem::path& file) {
  // A file named just ".gpl" has no extension for std::filesystem, so it yields no format.
  const std::string ext = platform::lowerCase(file.extension().string());
  if (ext == ".gpl") return PaletteFormat::Gimp;
  if (ext == ".pal") return PaletteFormat::Jasc;
  return std::nullopt;
}

std::string gimpPaletteText(std::span<const std::uint8_t> dac, std::string_view name) {
  std::string text = "GIMP Palette\nName: " + std::string(name) + "\nColumns: 16\n#\n";
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint8_t* c = dac.data() + i * 3;
    // The longest line takes 39 characters, as every number has at most three digits, so 64 bytes
    // hold it.
    char line[64];
    // The mask keeps the six bits the DAC uses, so the hex values stay within 00 to 3F.
    std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu (6-bit %02X %02X %02X)\n",
                  platform::dacTo8Bit(c[0]), platform::dacTo8Bit(c[1]), platform::dacTo8Bit(c[2]),
                  i, c[0] & 0x3F, c[1] & 0x3F, c[2] & 0x3F);
    text += line;
  }
  return text;
}

std::string jascPaletteText(std::span<const std::uint8_t> dac) {
  std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint8_t* c = dac.data() + i * 3;
    text += std::to_string(platform::dacTo8Bit(c[0])) + " " +
            std::to_string(platform::dacTo8Bit(c[1])) + " " +
            std::to_string(platform::dacTo8Bit(c[2])) + "\r\n";
  }
  return text;
}

void writePaletteFile(const std::filesystem::path& file, std::span<const std::uint8_t> dac,
                      std::string_view name) {
  const std::optional<PaletteFormat> format = paletteFormatFor(file);
  // Checked before the output file is opened. A DAC of the wrong size ends in this same message.
  if (!format || dac.size() != 768) throw HostFailure(file.string() + ": not a palette file name");
  const std::string text =
      *format == PaletteFormat::Gimp ? gimpPaletteText(dac, name) : jascPaletteText(dac);
  OutputFile out(file);
  if (!out.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
    throw HostFailure(file.string() + ": " + out.error());
  }
  // Reached only when the whole text was written; a failed write has thrown by now.
  out.commit();
}

}  // namespace tar::host
