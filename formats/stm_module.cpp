/*
 * Decides whether a block of bytes can be taken as a Scream Tracker 2 module and words the verdict
 * for a message. CheckStmModule tests an empty area first, then the header, then the instrument
 * table, and returns before it would read past the bytes it was given. StmInfo fills up along the
 * way, so tempo, patterns and bytesNeeded stay 0 when the header itself fails.
 */
#include "formats/stm_module.h"

#include <algorithm>

namespace tar::formats {

namespace {
std::uint16_t word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

StmInfo CheckStmModule(const std::uint8_t* data, std::size_t bytes) {
  StmInfo info;
  // This runs before the length test, so ten zero bytes count as Missing and not as CutShort.
  if (data == nullptr || bytes == 0 ||
      std::all_of(data, data + std::min<std::size_t>(bytes, kStmHeaderBytes),
                  [](std::uint8_t b) { return b == 0; })) {
    info.check = StmCheck::Missing;
    return info;
  }
  if (bytes < kStmHeaderBytes) {
    info.check = StmCheck::CutShort;
    return info;
  }
  const bool nameOk =
      std::all_of(data + 20, data + 28, [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; });
  if (!nameOk || data[28] != kStmEndOfText || data[29] != kStmTypeModule ||
      data[33] > kStmMaxPatterns) {
    info.check = StmCheck::NotAModule;
    return info;
  }
  info.tempo = data[32];
  info.patterns = data[33];
  info.bytesNeeded = kStmPatternsOffset + kStmPatternBytes * info.patterns;
  if (bytes < kStmPatternsOffset) {
    info.check = StmCheck::CutShort;
    return info;
  }
  for (std::size_t i = 0; i < kStmInstruments; ++i) {
    const std::uint8_t* instrument = data + kStmHeaderBytes + i * kStmInstrumentBytes;
    const std::size_t paragraph = word(instrument + 14);
    const std::size_t length = word(instrument + 16);
    if (paragraph != 0 && length != 0) {
      // The furthest part sets the need. Three patterns end at 1168 + 3 * 1024 = 4240; a sample at
      // paragraph 300 with 500 bytes ends at 4800 + 500 = 5300 and raises it to that.
      info.bytesNeeded = std::max(info.bytesNeeded, paragraph * 16 + length);
    }
  }
  if (bytes >= info.bytesNeeded) {
    info.check = StmCheck::Ok;
  } else {
    info.check = info.bytesNeeded > kStmLargestModule ? StmCheck::TooLong : StmCheck::CutShort;
  }
  return info;
}

std::string DescribeStmCheck(StmCheck check) {
  switch (check) {
    case StmCheck::Ok:
      return "holds a module";
    case StmCheck::Missing:
      return "holds no music module";
    case StmCheck::NotAModule:
      return "holds a music module that is not a Scream Tracker 2 module";
    case StmCheck::CutShort:
      return "holds a music module that is cut short";
    case StmCheck::TooLong:
      return "holds a music module longer than the " + std::to_string(kStmLargestModule) +
             " bytes a module may have";
  }
  return "";
}

}  // namespace tar::formats
