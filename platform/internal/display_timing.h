// The timing of the display in modes 13h and 3, as input status 1 shows it.
//
// A refresh is 449 lines of 800 dots. Lines 0..399: dots 0..639 drawn, the
// rest horizontal blanking. Lines 400..448: vertical blanking, with the
// retrace on lines 412 and 413. Dot positions here count from power-on.
#pragma once

#include <cstdint>

#include "platform/internal/clock_math.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace tar::platform::timing {

inline constexpr int kActiveLines = 400;
inline constexpr int kActiveDots = 640;
inline constexpr int kRetraceFirstLine = 412;
inline constexpr int kRetraceEndLine = 414;

inline constexpr std::uint8_t kBlanked = port::kDisplayBlanked;
inline constexpr std::uint8_t kRetrace = port::kVerticalRetrace;

// Input status 1 at dot position `dot`.
constexpr std::uint8_t statusAtDot(std::int64_t dot) {
  const std::int64_t pos = dot % kDotsPerFrame;
  const std::int64_t line = pos / kDotsPerLine;
  if (line < kActiveLines) return (pos % kDotsPerLine) < kActiveDots ? 0 : kBlanked;
  if (line >= kRetraceFirstLine && line < kRetraceEndLine) return kBlanked | kRetrace;
  return kBlanked;
}

constexpr std::uint8_t statusAt(std::int64_t ns) { return statusAtDot(clock::dotsAt(ns)); }

// Which of the three values input status 1 takes (drawing 0, blanked 1,
// retrace 9) a test (value & mask) == want accepts.
struct StatusTest {
  std::uint8_t mask;
  std::uint8_t want;
  bool drawing;
  bool blanked;
  bool retrace;
  constexpr StatusTest(std::uint8_t m, std::uint8_t w)
      : mask(m),
        want(w),
        drawing((0 & m) == w),
        blanked((kBlanked & m) == w),
        retrace(((kBlanked | kRetrace) & m) == w) {}
  constexpr bool accepts(std::uint8_t value) const { return (value & mask) == want; }
  constexpr bool acceptsAny() const { return drawing || blanked || retrace; }
};

// The end (exclusive) of the stretch of constant status that holds `dot`.
// With `linesAsOne`, the drawn lines up to the start of line 399's blanking
// count as one stretch (for a test that treats drawing and blanking alike).
std::int64_t stretchEnd(std::int64_t dot, bool linesAsOne);

// The first dot position after `dot`'s stretch where `test` holds (the start
// of a stretch). The test must accept some value.
std::int64_t nextAcceptedStart(std::int64_t dot, const StatusTest& test);

// The end of the run of accepted stretches that holds the accepted `dot`,
// looking no further than `limit`: the result is min(run end, something >= limit).
std::int64_t acceptedRunEnd(std::int64_t dot, const StatusTest& test, std::int64_t limit);

}  // namespace tar::platform::timing
