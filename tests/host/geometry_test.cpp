#include "hostkit/geometry.h"

#include <gtest/gtest.h>

#include "host/pacer.h"
#include "host/presenter.h"
#include "host/progress.h"

namespace tar::host {
namespace {

TEST(Geometry, FitRectLetterboxes) {
  const struct {
    hostkit::Size area;
    int aw, ah;
    bool even;
    hostkit::Rect expected;
  } cases[] = {
      {{960, 720}, 4, 3, false, {0, 0, 960, 720}},
      {{1920, 1080}, 4, 3, false, {240, 0, 1440, 1080}},
      {{800, 800}, 4, 3, false, {0, 100, 800, 600}},
      {{1280, 720}, 4, 3, true, {160, 0, 960, 720}},
      {{1001, 750}, 4, 3, true, {0, 0, 1000, 750}},
      {{1000, 1000}, 320, 200, false, {0, 187, 1000, 625}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hostkit::fitRect(c.area, c.aw, c.ah, c.even), c.expected)
        << c.area.width << "x" << c.area.height;
  }
}

TEST(Geometry, PixelAspectOfA4by3Screen) {
  EXPECT_EQ(hostkit::pixelsPerUnitFor4by3({320, 200}),
            (hostkit::Size{6, 5}));  // 1.2 times as high as wide
  EXPECT_EQ(hostkit::pixelsPerUnitFor4by3({720, 400}), (hostkit::Size{27, 20}));
  EXPECT_EQ(hostkit::pixelsPerUnitFor4by3({640, 480}), (hostkit::Size{1, 1}));
}

TEST(Geometry, MonitorHeightFollowsSyncPolarity) {
  const struct {
    std::uint8_t misc;
    double factor;
  } cases[] = {{0x63, 1.0},         {0x67, 1.0},         {0x73, 1.0},        {0x33, 400.0 / 480},
               {0xE3, 400.0 / 480}, {0xA3, 400.0 / 350}, {0x00, 400.0 / 480}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(hostkit::monitorHeightFactor(c.misc), c.factor) << int(c.misc);
  // In the window: the BIOS mode's value fills the 4:3 area; n's 0x33 shortens it.
  EXPECT_EQ(pictureRect({960, 720}, {320, 200}, false, 0x63), (hostkit::Rect{0, 0, 960, 720}));
  EXPECT_EQ(pictureRect({960, 720}, {320, 200}, false, 0x73), (hostkit::Rect{0, 0, 960, 720}));
  EXPECT_EQ(pictureRect({960, 720}, {320, 200}, false, 0x33), (hostkit::Rect{0, 60, 960, 600}));
  EXPECT_EQ(pictureRect({960, 720}, {320, 200}, true, 0x63), (hostkit::Rect{0, 60, 960, 600}));
}

TEST(Geometry, ParseSize) {
  EXPECT_EQ(hostkit::parseSize("1280x960"), (hostkit::Size{1280, 960}));
  EXPECT_EQ(hostkit::parseSize("2X2"), (hostkit::Size{2, 2}));
  for (const char* bad :
       {"", "x", "1280", "1280x", "x960", "1x5", "1280x960x3", "-2x4", "99999x2", " 2x2"}) {
    EXPECT_FALSE(hostkit::parseSize(bad)) << bad;
  }
}

TEST(Pacer, SleepsWhenAheadCatchesUpWhenBehind) {
  Pacer p(1'000'000, 0);                                     // wall 1 ms at emulated 0
  EXPECT_EQ(p.sleepFor(14'000'000, 1'000'000), 14'000'000);  // ahead by a refresh
  EXPECT_EQ(p.sleepFor(14'000'000, 11'000'000), 4'000'000);
  // Behind by 0.3 s: no sleep, and the debt stays (no drift)...
  EXPECT_EQ(p.sleepFor(100'000'000, 401'000'000), 0);
  EXPECT_EQ(p.lag(100'000'000, 401'000'000), 300'000'000);
  EXPECT_EQ(p.sleepFor(400'000'000, 401'000'000), 0);
  EXPECT_EQ(p.sleepFor(410'000'000, 401'000'000), 10'000'000);
  // ...but more than a second behind is forgiven: counting starts afresh.
  EXPECT_EQ(p.sleepFor(500'000'000, 3'000'000'000), 0);
  EXPECT_EQ(p.sleepFor(510'000'000, 3'000'000'000), 10'000'000);
  // Deadlines are absolute: the same refresh is due at the same wall time
  // however late it is asked for.
  EXPECT_EQ(p.deadlineFor(524'000'000, 3'001'000'000), 3'024'000'000);
  EXPECT_EQ(p.deadlineFor(524'000'000, 3'020'000'000), 3'024'000'000);
  EXPECT_EQ(p.deadlineFor(524'000'000, 3'030'000'000), 3'024'000'000);
}

// At a speed 2^shift, emulated time runs that much faster than the wall
// clock from the start on; the forgiving of a long lag counts wall time.
TEST(Pacer, DeadlinesFollowTheSpeed) {
  const struct {
    int shift;
    std::int64_t emulatedNs, wallNs;  // the wall time (from the start) an emulated time is due
  } cases[] = {
      {0, 14'000'000, 14'000'000},  {3, 80'000'000, 10'000'000},  {1, 28'000'000, 14'000'000},
      {-3, 10'000'000, 80'000'000}, {-1, 14'000'000, 28'000'000}, {3, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift);
    Pacer p(1'000'000, 500'000'000, c.shift);  // wall 1 ms at emulated 0.5 s
    EXPECT_EQ(p.deadlineFor(500'000'000 + c.emulatedNs, 1'000'000), 1'000'000 + c.wallNs);
    EXPECT_EQ(p.lag(500'000'000 + c.emulatedNs, 1'000'000 + c.wallNs + 5), 5);
  }
  // At 1/8x, 0.1 s of emulated time is due 0.8 s on: 0.9 s late is caught
  // up, more than a second late forgiven.
  Pacer slow(0, 0, -3);
  EXPECT_EQ(slow.deadlineFor(100'000'000, 1'700'000'000), 800'000'000);
  EXPECT_EQ(slow.deadlineFor(100'000'000, 1'900'000'000), 1'900'000'000);
}

TEST(Pacer, SleepsUntilAnAbsoluteTimeAndNotBefore) {
  const std::int64_t deadline = monotonicNs() + 3'000'000;
  sleepUntilNs(deadline);
  EXPECT_GE(monotonicNs(), deadline);
  sleepUntilNs(deadline - 1'000'000'000);  // in the past: returns at once
}

TEST(Progress, Text) {
  EXPECT_EQ(progressText(12'340'000'000, 1'000'000'000, 60'000'000'000),
            "12.3 s of 60.0 s emulated, 12.3x real time, 3.9 s left");
  EXPECT_EQ(progressText(5'000'000'000, 2'000'000'000, std::nullopt),
            "5.0 s emulated, 2.5x real time");
  EXPECT_EQ(progressText(0, 0, std::nullopt), "0.0 s emulated");
}

}  // namespace
}  // namespace tar::host
