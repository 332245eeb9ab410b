/*
 * Walks the refresh in whole stretches of constant status instead of dot by dot. stretchEnd finds
 * where one stretch ends, and the two searches call it repeatedly, testing the status at each new
 * start.
 */
#include "platform/internal/display_timing.h"

namespace tar::platform::timing {

std::int64_t stretchEnd(std::int64_t dot, bool linesAsOne) {
  const std::int64_t pos = dot % kDotsPerFrame;
  const std::int64_t base = dot - pos;
  const std::int64_t line = pos / kDotsPerLine;
  const std::int64_t x = pos % kDotsPerLine;
  constexpr std::int64_t kLastLineBlank = (kActiveLines - 1) * kDotsPerLine + kActiveDots;
  if (line < kActiveLines) {
    if (pos >= kLastLineBlank)
      return base + kRetraceFirstLine * kDotsPerLine;  // joins the vertical blanking
    if (linesAsOne) return base + kLastLineBlank;
    return base + line * kDotsPerLine + (x < kActiveDots ? kActiveDots : kDotsPerLine);
  }
  if (line < kRetraceFirstLine) return base + kRetraceFirstLine * kDotsPerLine;
  if (line < kRetraceEndLine) return base + kRetraceEndLine * kDotsPerLine;
  return base + kDotsPerFrame;
}

std::int64_t nextAcceptedStart(std::int64_t dot, const StatusTest& test) {
  const bool linesAsOne = test.drawing == test.blanked;
  std::int64_t d = stretchEnd(dot, linesAsOne);
  while (!test.accepts(statusAtDot(d))) d = stretchEnd(d, linesAsOne);
  return d;
}

std::int64_t acceptedRunEnd(std::int64_t dot, const StatusTest& test, std::int64_t limit) {
  const bool linesAsOne = test.drawing == test.blanked;
  std::int64_t d = stretchEnd(dot, linesAsOne);
  while (d < limit && test.accepts(statusAtDot(d))) d = stretchEnd(d, linesAsOne);
  return d;
}

}  // namespace tar::platform::timing
