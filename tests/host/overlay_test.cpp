// The playback overlay: when it shows, the times it writes, and its bar,
// whose played part and chapter marks stand where their refreshes are.
#include "host/overlay.h"

#include <gtest/gtest.h>

#include <vector>

namespace tar::host {
namespace {

TEST(Overlay, ShowsWhilePausedAfterASeekAndAsTabSays) {
  constexpr std::int64_t s = 1'000'000'000;
  OverlayShowing o;
  EXPECT_FALSE(o.shown(false, 0));
  EXPECT_TRUE(o.shown(true, 0));
  o.seeked(10 * s);
  EXPECT_TRUE(o.shown(false, 12 * s));
  EXPECT_FALSE(o.shown(false, 10 * s + OverlayShowing::kAfterSeekNs));
  o.toggle(false, 20 * s);  // Tab while playing: shown until Tab again
  EXPECT_TRUE(o.shown(false, 100 * s));
  o.toggle(false, 100 * s);
  EXPECT_FALSE(o.shown(false, 100 * s));
  EXPECT_FALSE(o.shown(true, 101 * s));  // hidden by Tab until the next pause or seek
  o.pauseBegan();
  EXPECT_TRUE(o.shown(true, 102 * s));
  o.toggle(true, 103 * s);  // Tab hides it while paused, too
  EXPECT_FALSE(o.shown(true, 103 * s));
  o.seeked(104 * s);
  EXPECT_TRUE(o.shown(true, 104 * s));

  EXPECT_EQ(formatTime(0), "0:00.000");
  EXPECT_EQ(formatTime(65'123'999'999), "1:05.123");
  EXPECT_EQ(formatTime(600'000'000'000), "10:00.000");
}

TEST(Overlay, TheBarStandsWhereTheRefreshesAre) {
  const platform::TextFont font;
  PlaybackFacts f;
  f.refresh = 500;
  f.endRefresh = 1000;
  f.chapters = {{"a", 250, 0}, {"b", 750, 0}};
  const int width = 808;
  const Canvas band = drawOverlay(f, HostText(font), width);
  ASSERT_EQ(band.width, width);
  // The bar's middle row, from the band's own pad to the other.
  int y = 0;
  while (y < band.height && band.at(band.width / 4, y) != kOverlayElapsed) ++y;
  ASSERT_LT(y, band.height);
  y += 1;
  int lastElapsed = -1, firstTrack = -1;
  std::vector<int> marks;
  for (int x = 0; x < band.width; ++x) {
    const Rgba c = band.at(x, y);
    if (c == kOverlayElapsed) lastElapsed = x;
    if (c == kOverlayTrack && firstTrack < 0) firstTrack = x;
    if (c == kOverlayMark) marks.push_back(x);
  }
  // The bar runs 4..803: 800 columns, 0.8 a refresh.
  EXPECT_NEAR(firstTrack, 4 + 400, 3);
  EXPECT_LT(lastElapsed, firstTrack);
  EXPECT_EQ(marks, (std::vector<int>{4 + 199, 4 + 599}));
}

}  // namespace
}  // namespace tar::host
