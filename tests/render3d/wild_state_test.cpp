// Whatever the shared state holds, the scenes stay inside the video window
// and the bitmap pool (run under the sanitizers, this also covers reads).
#include <gtest/gtest.h>

#include <random>

#include "fixture.h"

namespace tar::render3d::testing {
namespace {

// Random state is drawn once per World and the frame must not write outside the screen, nor leave
// AngleX outside its range. The checks say nothing about how the picture looks.
TEST(WildState, EveryFrameStaysInsideTheWindow) {
  // The fixed seed makes a failing round repeatable. Adding or reordering draws changes the state
  // of everything that follows.
  std::mt19937 rng(1234);
  auto any = [&rng] { return static_cast<std::int16_t>(rng()); };
  // Both limits are inclusive: within(-3, 70) takes the remainder by 74 and adds it to -3.
  auto within = [&rng](int lo, int hi) {
    return static_cast<std::int16_t>(lo + static_cast<int>(rng() % (hi - lo + 1)));
  };
  // The scene follows round % 5 while model size and page follow round % 2, so ten successive
  // rounds pair each scene with both.
  for (int round = 0; round < 48; ++round) {
    World w;
    auto& o = w.state.Object;
    for (int i = 0; i < resources::PointSet::kPoints; ++i) {
      // Half the rounds keep the model small enough to be drawn at all.
      w.model.x[i] = round % 2 ? any() : within(-200, 200);
      w.model.y[i] = round % 2 ? any() : within(-200, 200);
      w.model.z[i] = round % 2 ? any() : within(-200, 200);
    }
    o.Zoom = any();
    o.AngleX = any(), o.AngleY = any(), o.AngleZ = any();
    o.SpeedX = any(), o.SpeedY = any(), o.SpeedZ = any();
    o.CentreX = any(), o.CentreY = any();
    // The range includes negative counts and counts far above the six faces of a box.
    o.FaceCount = within(-3, 70);
    o.ViewerPoint = {any(), any(), within(170, 190)};
    w.state.Raster.BaseShade = any();
    w.state.Raster.CurrentBitmap = static_cast<std::uint8_t>(rng());
    w.state.Build.BuildState = static_cast<std::uint8_t>(rng() % 3);
    auto& f = w.state.Floor;
    f.FloorAngleY = any(), f.FloorAngleZ = any(), f.LightAngleY = any(), f.LightAngleZ = any();
    f.FloorSpeedY = any(), f.LightSpeedZ = any();
    f.FloorDistance = any();
    // Offsets and sizes are independent 16-bit values, so a bitmap may claim far more pixels than
    // the pool holds.
    for (int b = 0; b < resources::BitmapSet::kMaxBitmaps; ++b) {
      w.bitmaps.offset[b] = static_cast<std::uint16_t>(rng());
      w.bitmaps.columns[b] = static_cast<std::uint16_t>(rng());
      w.bitmaps.rows[b] = static_cast<std::uint16_t>(rng());
    }
    w.screen.drawPageIndex = round % 2;
    switch (round % 5) {
      case 0:
        w.renderer.DrawBuildCubeFrame();
        break;
      case 1:
        w.renderer.DrawTexturedCubeFrame();
        break;
      case 2:
        w.renderer.DrawLitFloorFrame();
        break;
      case 3:
        w.renderer.DrawTexturedFloorFrame();
        break;
      default:
        w.state.Raster.ShadowMode = 1;
        w.renderer.DrawTexturedFloorFrame();
        break;
    }
    // Checking after each frame names the first round that breaks the guard.
    ASSERT_TRUE(w.screen.GuardIntact()) << "round " << round;
    ASSERT_GE(o.AngleX, 0);
    ASSERT_LT(o.AngleX, 360);
  }
}

}  // namespace
}  // namespace tar::render3d::testing
