// Whole frames of every box scene compared pixel for pixel with pictures
// kept in data/. Set TAR_UPDATE_GOLDEN=1 to write the pictures anew.
#include <gtest/gtest.h>

#include "fixture.h"
#include "golden.h"

namespace tar::render3d::testing {
namespace {

TEST(GoldenFrames, EveryScenePixelForPixel) {
  for (const Scenario& s : GoldenScenarios()) {
    World w;
    w.screen.CopyBackgroundToBothPages();
    s.setUp(w.state, w.renderer);
    const int last = *s.kept.rbegin();
    for (int frame = 1; frame <= last; ++frame) {
      (w.renderer.*s.frame)();
      ASSERT_TRUE(w.screen.GuardIntact()) << s.name << " frame " << frame;
      if (s.kept.count(frame))
        CheckGolden(s.name, frame, w.screen.Page(w.screen.drawPageIndex ^ 1));
    }
  }
}

}  // namespace
}  // namespace tar::render3d::testing
