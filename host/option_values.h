// The values of `tarmelin`'s options that the command-line library hands
// over as text, parsed apart from it so that each parser can be tested and
// fuzzed alone. Each gives the value, or a message naming the option and
// what is wrong with the text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/geometry.h"
#include "hostkit/key_names.h"
#include "hostkit/moment.h"

namespace tar::host {

enum class ScaleMode { Crisp, Nearest };

// A file to write at the refresh that shows flip `flip` (screenshots and
// exports), or with `refresh` (screenshots only), at that refresh (`flip`
// is then unused).
struct Screenshot {
  std::uint64_t flip = 0;
  std::filesystem::path file;
  std::optional<std::uint64_t> refresh = std::nullopt;
};

template <typename T>
struct OptionValue {
  std::optional<T> value;
  std::string error;  // set when there is no value
};

// --lpt1, --lpt2: a port number in hex, "0x" optional, 0 to FFFF.
OptionValue<std::uint16_t> parsePortValue(std::string_view text);
// --record-size (`even`: both even, as the video needs), --window-size,
// --png-scale: "WxH", each 2 to 16384.
OptionValue<hostkit::Size> parseSizeValue(std::string_view flag, std::string_view text, bool even);
// --scale: crisp or nearest.
OptionValue<ScaleMode> parseScaleValue(std::string_view text);
// --screenshot: "F:FILE.png" or "rN:FILE.png" (the name ending in .png, in
// any case).
OptionValue<Screenshot> parseScreenshotValue(std::string_view text);
// --export-palette: "F:FILE.gpl" or "F:FILE.pal" (any case).
OptionValue<Screenshot> parsePaletteExportValue(std::string_view text);
// --export-pages: "F:NAME" (NAME-shown.png and NAME-drawn.png are written).
OptionValue<Screenshot> parsePagesExportValue(std::string_view text);
// --start-at: a refresh "r1234", a flip "1234" or a time "m:ss[.mmm]".
OptionValue<hostkit::Moment> parseStartValue(std::string_view text);
// --keys: "F:KEY,..." (or rN:KEY).
OptionValue<std::vector<hostkit::ScheduledKey>> parseKeysValue(std::string_view text);
// --record: the message when the file's name is empty or not one of a known
// video kind (.mp4, .webm, .mkv, .apng, .gif, in any case); empty when it is fine.
std::string recordNameError(const std::filesystem::path& file);

}  // namespace tar::host
