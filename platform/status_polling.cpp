// Polling loops on a port. On input status 1 they jump over the display
// timing instead of reading one by one: reads fall at t0, t0 + p, t0 + 2p, ...
// (p the bus time) and the status is a function of time, so the reads up to
// the next event can be counted; at each event the loop stops, the event is
// delivered exactly as after that read in a plain loop, and the loop goes on.
#include <algorithm>

#include "platform/internal/display_timing.h"
#include "platform/internal/machine_impl.h"

namespace tar::platform {

namespace {

using timing::StatusTest;
constexpr std::uint16_t kStatusPort = port::kInputStatus1;

// The index of the last read before an event comes due: the first k with
// t0 + (k + 1) p >= next event.
std::int64_t lastReadBeforeEvent(const Machine::Impl& m) {
  const Nanos ahead = m.nextEvent - m.now;
  return ahead <= m.settings.portNs ? 0 : m.readSpacing.divCeil(ahead) - 1;
}

// The dot just past the last read of the stretch of reads 0..kLast.
std::int64_t dotLimit(const Machine::Impl& m, std::int64_t kLast) {
  return clock::dotsAt(m.now + (kLast + 1) * m.settings.portNs) + 1;
}

// The most reads at spacing p that fit in `dots` dots.
std::int64_t mostReadsIn(std::int64_t dots, Nanos p) {
  const Nanos length = clock::nsOfDot(dots) + 1;
  return clock::divCeil(length, p);
}

bool fastPath(const Machine::Impl& m, std::uint16_t port) {
  return port == kStatusPort && m.settings.portNs > 0;
}

}  // namespace

std::uint32_t Machine::readUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t want) {
  Impl& m = *impl_;
  m.settleFlip();
  std::uint32_t reads = 0;
  if (!fastPath(m, port)) {
    do ++reads;
    while ((in(port)&mask) != want);
    return reads;
  }
  const StatusTest test(mask, want);
  const Nanos p = m.settings.portNs;
  // Reads before this time do not match (kept across the events on the way).
  Nanos noMatchBefore = 0;
  for (;;) {
    const Nanos t0 = m.now;
    const std::int64_t kLast = lastReadBeforeEvent(m);
    std::int64_t k = 0;
    bool matched = false;
    if (test.acceptsAny()) {
      while (k <= kLast) {
        const Nanos t = t0 + k * p;
        if (t >= noMatchBefore) {
          const std::int64_t dot = clock::dotsAt(t);
          if (test.accepts(timing::statusAtDot(dot))) {
            matched = true;
            break;
          }
          noMatchBefore = clock::nsOfDot(timing::nextAcceptedStart(dot, test));
        }
        k = m.readSpacing.firstReadAtOrAfter(t0, noMatchBefore);
      }
    }
    if (!matched) k = kLast;
    reads += static_cast<std::uint32_t>(k + 1);
    m.advance((k + 1) * p);
    if (matched) return reads;
  }
}

std::uint32_t Machine::readWhile(std::uint16_t port, std::uint8_t mask, std::uint8_t want,
                                 std::uint32_t maxMatches) {
  Impl& m = *impl_;
  m.settleFlip();
  std::uint32_t matches = 0;
  if (!fastPath(m, port)) {
    while (matches < maxMatches && (in(port)&mask) == want) ++matches;
    return matches;
  }
  const StatusTest test(mask, want);
  const Nanos p = m.settings.portNs;
  while (matches < maxMatches) {
    const Nanos t0 = m.now;
    const std::int64_t dot = clock::dotsAt(t0);
    if (!test.accepts(timing::statusAtDot(dot))) {
      m.advance(p);  // the read that ends the loop
      return matches;
    }
    const std::int64_t kLast = lastReadBeforeEvent(m);
    const std::int64_t end = timing::acceptedRunEnd(dot, test, dotLimit(m, kLast));
    const std::int64_t inRun = m.readSpacing.firstReadAtOrAfter(t0, clock::nsOfDot(end));
    const std::int64_t n = std::min({inRun, kLast + 1, std::int64_t{maxMatches - matches}});
    matches += static_cast<std::uint32_t>(n);
    m.advance(n * p);
  }
  return matches;
}

std::uint32_t Machine::readUntilRun(std::uint16_t port, std::uint8_t mask, std::uint8_t want,
                                    std::uint32_t runLength) {
  Impl& m = *impl_;
  m.settleFlip();
  std::uint32_t reads = 0;
  std::uint32_t run = 0;
  if (!fastPath(m, port)) {
    while (run < runLength) {
      ++reads;
      run = (in(port)&mask) == want ? run + 1 : 0;
    }
    return reads;
  }
  const StatusTest test(mask, want);
  const Nanos p = m.settings.portNs;
  // Stretches of one line's drawing or blanking that hold fewer reads than
  // the run needs are passed over whole.
  // (A blanking stretch is passed over only while every drawn stretch between
  // two of them surely holds a read, which ends any run begun before it.)
  const bool blankingTooShort = mostReadsIn(kDotsPerLine - timing::kActiveDots, p) < runLength &&
                                p < clock::nsOfDot(timing::kActiveDots) - 1;
  const bool drawingTooShort = mostReadsIn(timing::kActiveDots, p) < runLength;
  // No run ends before this time, and none is under way when it comes
  // (kept across the events on the way: a handler leaves it standing).
  Nanos noRunBefore = 0;
  while (run < runLength) {
    const Nanos t0 = m.now;
    const std::int64_t kLast = lastReadBeforeEvent(m);
    if (t0 < noRunBefore) {
      const std::int64_t k = std::min(kLast + 1, m.readSpacing.firstReadAtOrAfter(t0, noRunBefore));
      reads += static_cast<std::uint32_t>(k);
      m.advance(k * p);
      continue;
    }
    const std::int64_t dot = clock::dotsAt(t0);
    if (!test.accepts(timing::statusAtDot(dot))) {
      run = 0;
      std::int64_t k = kLast + 1;
      if (test.acceptsAny()) {
        std::int64_t start = timing::nextAcceptedStart(dot, test);
        const std::int64_t pos = start % kDotsPerFrame;
        const bool inLines = pos < (timing::kActiveLines - 1) * kDotsPerLine + timing::kActiveDots;
        const bool drawingStretch = pos % kDotsPerLine == 0;
        if (inLines && test.drawing != test.blanked) {
          if (!drawingStretch && blankingTooShort) {
            start += (timing::kActiveLines - 1) * kDotsPerLine + timing::kActiveDots - pos;
          } else if (drawingStretch && drawingTooShort) {
            start = -1;  // no stretch of the frame holds the run
          }
        }
        if (start >= 0) {
          noRunBefore = clock::nsOfDot(start);
          k = std::min(k, m.readSpacing.firstReadAtOrAfter(t0, noRunBefore));
        }
      }
      reads += static_cast<std::uint32_t>(k);
      m.advance(k * p);
      continue;
    }
    const std::int64_t end = timing::acceptedRunEnd(dot, test, dotLimit(m, kLast));
    std::int64_t n = std::min(m.readSpacing.firstReadAtOrAfter(t0, clock::nsOfDot(end)), kLast + 1);
    if (run + n >= runLength) n = runLength - run;
    run += static_cast<std::uint32_t>(n);
    reads += static_cast<std::uint32_t>(n);
    m.advance(n * p);
  }
  return reads;
}

}  // namespace tar::platform
