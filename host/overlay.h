// The playback overlay: a band the window draws over the bottom of the
// picture, after scaling (so that F12 pictures and recordings never hold
// it), while paused or stepping, on Tab, and for a few seconds after a
// seek. It holds the whole run as a timeline bar with the chapters' marks,
// the chapter shown, the refresh, the flip, the emulated time and the speed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/host_text.h"
#include "hostkit/playback.h"

namespace tar::host {

// Where the playback stands, as the overlay tells it.
struct PlaybackFacts {
  std::uint64_t refresh = 0;
  std::uint64_t flip = 0;   // flips returned
  std::int64_t timeNs = 0;  // emulated time at the refresh's start
  double speed = 1.0;
  bool paused = false;
  std::string chapter;                     // the one shown (empty before the first)
  std::vector<hostkit::Chapter> chapters;  // the run's, for the marks
  std::uint64_t endRefresh = 1;            // the bar's right end
  friend bool operator==(const PlaybackFacts&, const PlaybackFacts&) = default;
};

// "m:ss.mmm" (minutes as many digits as they need).
std::string formatTime(std::int64_t ns);

// The overlay's text scale for a picture `width` pixels wide.
int overlayScale(int width);
// The overlay's band for a picture `width` pixels wide.
Canvas drawOverlay(const PlaybackFacts& facts, const HostText& text, int width);

// The bar's colours, which the window's tests look for on the screen.
inline constexpr Rgba kOverlayBackground{0, 0, 0, 176};
inline constexpr Rgba kOverlayTrack{52, 56, 66, 255};
inline constexpr Rgba kOverlayElapsed{97, 153, 229, 255};
inline constexpr Rgba kOverlayMark{240, 200, 60, 255};
inline constexpr Rgba kOverlayText{255, 255, 255, 255};

// When the overlay shows: while paused (stepping included), for a few
// seconds after a seek, and as Tab says: Tab shows it when hidden and
// hides it when shown, until the next pause or seek.
class OverlayShowing {
 public:
  static constexpr std::int64_t kAfterSeekNs = 3'000'000'000;

  void toggle(bool paused, std::int64_t wallNs);
  void seeked(std::int64_t wallNs) {
    seekUntilNs_ = wallNs + kAfterSeekNs;
    dismissed_ = false;
  }
  void pauseBegan() { dismissed_ = false; }
  bool shown(bool paused, std::int64_t wallNs) const;
  // The wall time at which it hides of itself (after a seek), or 0.
  std::int64_t hidesAtNs(bool paused, std::int64_t wallNs) const;

 private:
  bool pinned_ = false;     // Tab showed it
  bool dismissed_ = false;  // Tab hid it
  std::int64_t seekUntilNs_ = 0;
};

}  // namespace tar::host
