/*
 * Draws the playback band into a canvas of its own and decides when it is to be seen. The two
 * halves are independent: drawOverlay works only from the facts, text renderer and width it is
 * handed, while OverlayShowing keeps the state of Tab and seeks and is given the wall time by its
 * caller. All sizes in the band are multiples of one whole-number scale taken from the width.
 */
#include "host/overlay.h"

#include <algorithm>
#include <cstdio>

namespace tar::host {

// Negative times show as 0:00.000, and parts of a millisecond are cut off, not rounded.
// 83,456,789,000 ns is 83,456 ms, shown as 1:23.456.
std::string formatTime(std::int64_t ns) {
  const std::int64_t ms = std::max<std::int64_t>(ns, 0) / 1'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60'000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

// Whole division: 1279 gives 1, 1280 gives 2, and from 2560 on it stays at 4. Widths below 640
// would give 0 and are raised to 1.
int overlayScale(int width) { return std::clamp(width / 640, 1, 4); }

namespace {

// Speeds below 1 are shown as a fraction, so 0.25 reads "1/4x" and 2 reads "2x".
std::string speedText(double speed) {
  char text[16];
  if (speed >= 1.0) {
    std::snprintf(text, sizeof text, "%gx", speed);
  } else {
    std::snprintf(text, sizeof text, "1/%gx", 1.0 / speed);
  }
  return text;
}

}  // namespace

Canvas drawOverlay(const PlaybackFacts& facts, const HostText& text, int width) {
  const int s = overlayScale(width);
  const int pad = 4 * s, line = HostText::lineHeight(s), barHeight = 8 * s;
  Canvas band(std::max(width, 1), pad + line + pad + barHeight + pad + line + pad);
  band.clear(kOverlayBackground);

  // The chapter shown, and the state on the right.
  const std::string state =
      std::string(facts.paused ? "paused" : "playing") + "  " + speedText(facts.speed);
  const int stateX = band.width - pad - HostText::widthOf(state, s);
  // The chapter gets what the state leaves free. On a narrow picture this can be negative, and the
  // cast to size_t below would make it huge, hence the floor of 0.
  const int columns = std::max(0, (stateX - 2 * pad) / HostText::cellWidth(s));
  text.draw(band, pad, pad,
            fitted(facts.chapter.empty() ? "(no chapter yet)" : facts.chapter,
                   static_cast<std::size_t>(columns)),
            kOverlayText, s);
  text.draw(band, stateX, pad, state, kOverlayText, s);

  // The timeline: the track, the part played, the chapters' marks, where
  // the run stands.
  const hostkit::Rect bar{pad, pad + line + pad, band.width - 2 * pad, barHeight};
  // At least 1, since xOf divides by it.
  const std::uint64_t end = std::max<std::uint64_t>(facts.endRefresh, 1);
  auto xOf = [&](std::uint64_t refresh) {
    // Refreshes past the end stay on the bar's last pixel. With a bar 101 wide and an end of 200,
    // refresh 50 lands 100 * 50 / 200 = 25 pixels in.
    const std::uint64_t r = std::min(refresh, end);
    return bar.x + static_cast<int>(static_cast<std::uint64_t>(bar.width - 1) * r / end);
  };
  band.fill(bar, kOverlayTrack);
  const int at = xOf(facts.refresh);
  band.fill({bar.x, bar.y, at - bar.x + 1, bar.height}, kOverlayElapsed);
  // Each chapter's start a thin mark in the bar; the chapter shown has its
  // start and its end standing out of it.
  std::uint64_t shownFrom = 0, shownTo = end + 1;
  // Relies on chapters in ascending order: the last start not after the current refresh wins, then
  // the first one after it. shownTo begins at end + 1, meaning none found yet. With starts 0, 100
  // and 200, refresh 150 gives 100 and 200.
  for (const hostkit::Chapter& c : facts.chapters) {
    if (c.refresh <= facts.refresh) shownFrom = c.refresh;
    if (c.refresh > facts.refresh && shownTo > end) shownTo = c.refresh;
  }
  for (const hostkit::Chapter& c : facts.chapters) {
    if (c.refresh > end) break;
    const bool edge = c.refresh == shownFrom || c.refresh == shownTo;
    band.fill({xOf(c.refresh), edge ? bar.y - 2 * s : bar.y, s, bar.height + (edge ? 4 * s : 0)},
              kOverlayMark);
  }
  // Drawn last, so that the position stays visible over a chapter mark at the same place.
  band.fill({at - s, bar.y - 3 * s, 2 * s + 1, bar.height + 6 * s}, kOverlayText);

  // The counts.
  const std::string counts = "refresh " + std::to_string(facts.refresh) + "   flip " +
                             std::to_string(facts.flip) + "   " + formatTime(facts.timeNs);
  text.draw(band, pad, bar.y + bar.height + pad, counts, kOverlayText, s);
  return band;
}

void OverlayShowing::toggle(bool paused, std::int64_t wallNs) {
  // Hiding also ends the time left from a seek. Otherwise a pause, which clears dismissed_, could
  // bring the band back after playing resumes.
  if (shown(paused, wallNs)) {
    pinned_ = false;
    dismissed_ = true;
    seekUntilNs_ = 0;
  } else {
    pinned_ = true;
    dismissed_ = false;
  }
}

bool OverlayShowing::shown(bool paused, std::int64_t wallNs) const {
  // The order is the priority: a pin wins over everything, and a dismissal hides the band even
  // while paused.
  if (pinned_) return true;
  if (dismissed_) return false;
  return paused || wallNs < seekUntilNs_;
}

std::int64_t OverlayShowing::hidesAtNs(bool paused, std::int64_t wallNs) const {
  // 0 when no timed hiding lies ahead: the band is pinned, hidden, held by a pause, or its time is
  // over.
  if (pinned_ || dismissed_ || paused || wallNs >= seekUntilNs_) return 0;
  return seekUntilNs_;
}

}  // namespace tar::host
