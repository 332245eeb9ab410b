/*
 * Turns the text of command-line options into checked values, each parser returning either a value
 * or a message ready to show. Sizes, moments and key lists are read by hostkit, and the code here
 * adds the option's name and its own limits. The two exports share parseFlipAndFile, while the
 * screenshot parser splits its text itself because it also takes a refresh before the colon. File
 * names are checked by their form alone; nothing is opened or written.
 */
#include "host/option_values.h"

#include <charconv>
#include <utility>

#include "platform/lower_case.h"

namespace tar::host {

OptionValue<std::uint16_t> parsePortValue(std::string_view text) {
  std::string_view digits = text;
  // std::from_chars doesn't accept a "0x" prefix in base 16, so it is cut off first. A bare "0x"
  // is too short to be cut; parsing then stops at the x and the text is refused.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // The end must be reached, so "378z" fails although its start is a number. "FFFF" passes as
  // 65535, while "10000" is 65536 and is refused.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      value > 0xFFFF) {
    return {std::nullopt, "\"" + std::string(text) + "\" is not a port number in hex (0 to FFFF)"};
  }
  return {static_cast<std::uint16_t>(value), {}};
}

OptionValue<hostkit::Size> parseSizeValue(std::string_view flag, std::string_view text, bool even) {
  const auto size = hostkit::parseSize(text);
  if (!size) {
    return {std::nullopt, std::string(flag) + ": \"" + std::string(text) +
                              "\" is not a size like 1280x960 (width and height from 2 to 16384)"};
  }
  // One odd side is enough to refuse: 1281x960 fails because 1281 % 2 is 1.
  if (even && (size->width % 2 || size->height % 2)) {
    return {std::nullopt, std::string(flag) + ": width and height must be even"};
  }
  return {*size, {}};
}

OptionValue<ScaleMode> parseScaleValue(std::string_view text) {
  if (text == "crisp") return {ScaleMode::Crisp, {}};
  if (text == "nearest") return {ScaleMode::Nearest, {}};
  return {std::nullopt, "--scale: \"" + std::string(text) + "\" is neither crisp nor nearest"};
}

namespace {
// "F:REST": the flip and REST, or nothing.
std::optional<Screenshot> parseFlipAndFile(std::string_view text) {
  // The first colon splits the text, so later ones stay in the file name: "12:a:b.gpl" gives flip
  // 12 and file "a:b.gpl".
  const std::size_t colon = text.find(':');
  std::uint64_t flip = 0;
  // Without a colon the range is empty, which keeps the pointer inside the text; the check below
  // then refuses it.
  const char* end = text.data() + (colon == std::string_view::npos ? 0 : colon);
  const auto [stop, ec] = std::from_chars(text.data(), end, flip);
  // Both sides of the colon must hold something, and the flip must be digits throughout and fit 64
  // bits.
  if (colon == std::string_view::npos || colon == 0 || ec != std::errc() || stop != end ||
      colon + 1 == text.size()) {
    return std::nullopt;
  }
  return Screenshot{flip, std::filesystem::path(text.substr(colon + 1))};
}

// The message for a file name that is only its ending (".png"), which the
// file system reads as a hidden name without one.
std::string onlyAnEnding(std::string_view flag, const std::filesystem::path& file) {
  return std::string(flag) + ": " + file.string() +
         ": the name is only an ending; give it a name before the ending";
}

}  // namespace

OptionValue<Screenshot> parsePaletteExportValue(std::string_view text) {
  auto value = parseFlipAndFile(text);
  if (!value) {
    return {std::nullopt, "--export-palette: \"" + std::string(text) + "\" is not F:FILE.gpl"};
  }
  const std::string ext = platform::lowerCase(value->file.extension().string());
  // For ".gpl" extension() is empty, so this test comes before the one on the ending, whose
  // message would puzzle a user who did type an ending.
  if (const std::string name = platform::lowerCase(value->file.filename().string());
      name == ".gpl" || name == ".pal") {
    return {std::nullopt, onlyAnEnding("--export-palette", value->file)};
  }
  if (ext != ".gpl" && ext != ".pal") {
    return {std::nullopt, "--export-palette: " + value->file.string() +
                              ": give the name an ending of .gpl (GIMP) or .pal (JASC)"};
  }
  return {std::move(value), {}};
}

OptionValue<Screenshot> parsePagesExportValue(std::string_view text) {
  auto value = parseFlipAndFile(text);
  if (!value) {
    return {std::nullopt, "--export-pages: \"" + std::string(text) + "\" is not F:NAME"};
  }
  // No ending is checked here, since the name is a base to which endings are added later.
  return {std::move(value), {}};
}

OptionValue<Screenshot> parseScreenshotValue(std::string_view text) {
  const std::size_t colon = text.find(':');
  // A missing colon leaves this empty, and the test of `when` below then returns before colon is
  // used in arithmetic.
  const std::optional<hostkit::Moment> when =
      colon == std::string_view::npos ? std::nullopt
                                      : hostkit::parseFlipOrRefresh(text.substr(0, colon));
  if (!when || colon + 1 == text.size()) {
    return {std::nullopt,
            "--screenshot: \"" + std::string(text) + "\" is not F:FILE.png nor rN:FILE.png"};
  }
  std::filesystem::path file(text.substr(colon + 1));
  if (platform::lowerCase(file.filename().string()) == ".png") {
    return {std::nullopt, onlyAnEnding("--screenshot", file)};
  }
  if (platform::lowerCase(file.extension().string()) != ".png") {
    return {std::nullopt, "--screenshot: " + file.string() +
                              ": screenshots are PNG files; give the name an ending of .png"};
  }
  // The count goes into just one of the two fields: "r90:a.png" gives flip 0 and refresh 90,
  // "90:a.png" gives flip 90 and no refresh, so a set refresh tells the two apart.
  if (when->clock == hostkit::Moment::Clock::Refresh)
    return {Screenshot{0, std::move(file), when->count}, {}};
  return {Screenshot{when->count, std::move(file), std::nullopt}, {}};
}

OptionValue<hostkit::Moment> parseStartValue(std::string_view text) {
  auto parsed = hostkit::parseMoment(text);
  if (!parsed.moment) return {std::nullopt, "--start-at: " + parsed.error};
  return {*parsed.moment, {}};
}

OptionValue<std::vector<hostkit::ScheduledKey>> parseKeysValue(std::string_view text) {
  auto parsed = hostkit::parseKeySchedule(text);
  // Success is judged by the error text and not by the keys, so an empty list without an error
  // still counts as a value.
  if (!parsed.error.empty()) return {std::nullopt, "--keys: " + parsed.error};
  return {std::move(parsed.keys), {}};
}

// Unlike the parsers above, this returns only a message, and an empty string means the name is
// accepted. The ending is compared in lower case, so "clip.MP4" passes; a bare ".mp4" has no
// extension for std::filesystem and gets the message about endings.
std::string recordNameError(const std::filesystem::path& file) {
  if (file.empty()) return "--record: the name of the video file is empty";
  const std::string ext = platform::lowerCase(file.extension().string());
  if (ext == ".mp4" || ext == ".webm" || ext == ".mkv" || ext == ".apng" || ext == ".gif")
    return {};
  return "--record: " + file.string() + ": the name must end in .mp4, .webm, .mkv, .apng or .gif";
}

}  // namespace tar::host
