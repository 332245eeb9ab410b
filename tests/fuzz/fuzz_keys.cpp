// Fuzz target: the text of --keys, "F:KEY,...", and key names alone. A
// schedule either parses into keys or says what is wrong, never both; a good
// one stays good with one more entry behind it, which lands last.
#include <cstdint>
#include <string>
#include <string_view>

#include "hostkit/key_names.h"

namespace {

using namespace tar;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void ParseKeys(std::string_view text) {
  const hostkit::KeyScheduleResult parsed = hostkit::parseKeySchedule(text);
  Check(parsed.keys.empty() != parsed.error.empty());
  if (parsed.error.empty()) {
    std::size_t colons = 0;
    for (char c : text) colons += c == ':';
    Check(parsed.keys.size() <= colons);
    for (const hostkit::ScheduledKey& key : parsed.keys) Check(key.code != 0);
    const hostkit::KeyScheduleResult longer =
        hostkit::parseKeySchedule(std::string(text) + ",7:esc");
    Check(longer.error.empty() && longer.keys.size() == parsed.keys.size() + 1);
    const hostkit::ScheduledKey& last = longer.keys.back();
    Check(last.flip == 7 && last.code == *hostkit::keyCodeForName("esc") && !last.refresh);
    for (std::size_t i = 0; i < parsed.keys.size(); ++i) Check(longer.keys[i] == parsed.keys[i]);
  }
  // A name that is a key is a key in a schedule too.
  if (const auto code = hostkit::keyCodeForName(text)) {
    const hostkit::KeyScheduleResult one = hostkit::parseKeySchedule("3:" + std::string(text));
    Check(one.error.empty() && one.keys.size() == 1 && one.keys[0].flip == 3 &&
          one.keys[0].code == *code);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ParseKeys({reinterpret_cast<const char*>(data), size});
  return 0;
}
