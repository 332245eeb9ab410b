// Fuzz target: the option values a person types, each through its own
// parser (the first byte picks which: port, record size, window size, PNG
// scale, scale mode, screenshot, record name). A value comes back, or a
// message that names the option, never both; a value written out again as
// it is typed parses to the same value.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/option_values.h"

namespace {

using namespace tar;
using namespace tar::host;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

template <typename T>
void CheckEitherOr(const OptionValue<T>& parsed, std::string_view flag) {
  Check(parsed.value.has_value() != !parsed.error.empty());
  if (!flag.empty() && !parsed.value) Check(parsed.error.rfind(flag, 0) == 0);
}

std::string SizeText(hostkit::Size s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}

void ParseValue(std::uint8_t which, std::string_view text) {
  switch (which % 7) {
    case 0: {
      const auto port = parsePortValue(text);
      CheckEitherOr(port, "");
      if (port.value) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", *port.value);
        Check(parsePortValue(hex).value == port.value);
      }
      break;
    }
    case 1:
    case 2:
    case 3: {
      const char* flag = which % 7 == 1   ? "--record-size"
                         : which % 7 == 2 ? "--window-size"
                                          : "--png-scale";
      const bool even = which % 7 == 1;
      const auto size = parseSizeValue(flag, text, even);
      CheckEitherOr(size, flag);
      if (size.value) {
        const hostkit::Size s = *size.value;
        Check(s.width >= 2 && s.width <= 16384 && s.height >= 2 && s.height <= 16384);
        if (even) Check(s.width % 2 == 0 && s.height % 2 == 0);
        Check(parseSizeValue(flag, SizeText(s), even).value == s);
      }
      break;
    }
    case 4: {
      const auto scale = parseScaleValue(text);
      CheckEitherOr(scale, "--scale");
      Check(scale.value.has_value() == (text == "crisp" || text == "nearest"));
      break;
    }
    case 5: {
      const auto shot = parseScreenshotValue(text);
      CheckEitherOr(shot, "--screenshot");
      if (shot.value) {
        const std::string again =
            std::to_string(shot.value->flip) + ":" + shot.value->file.string();
        const auto reparsed = parseScreenshotValue(again);
        Check(reparsed.value && reparsed.value->flip == shot.value->flip &&
              reparsed.value->file == shot.value->file);
      }
      break;
    }
    case 6: {
      const std::string error = recordNameError(std::string(text));
      if (!error.empty()) Check(error.rfind("--record", 0) == 0);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ParseValue(data[0], {reinterpret_cast<const char*>(data + 1), size - 1});
  return 0;
}
