// Machines for the platform tests: console not handed to the host.
#pragma once

#include "platform/machine.h"
#include "platform/vga.h"

namespace tar::platform::testing {

inline MachineSettings quietSettings() {
  MachineSettings settings;
  settings.mirrorConsole = false;
  return settings;
}

// Time of dot `dot` of line `line` in refresh `frame` (the first instant it is shown).
inline Nanos timeOf(std::int64_t frame, std::int64_t line, std::int64_t dot) {
  const std::int64_t dots = (frame * kLinesPerFrame + line) * kDotsPerLine + dot;
  return (dots * 40000 + 1006) / 1007;
}

inline std::int64_t lineAt(Nanos t) {
  return (t * 1007 / 40000) % (kDotsPerLine * kLinesPerFrame) / kDotsPerLine;
}

}  // namespace tar::platform::testing
