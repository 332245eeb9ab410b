// Whole frames of every box scene compared pixel for pixel with pictures
// kept in data/. Set TAR_UPDATE_GOLDEN=1 to write the pictures anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"

namespace tar::render3d::testing {
namespace {

struct Scenario {
  const char* name;
  std::function<void(World&)> setUp;
  std::function<void(Renderer&)> frame;
  std::set<int> kept;  // frame numbers (from 1) held as pictures
};

void LitFloorSetUp(World& w) {
  auto& o = w.state.Object;
  o.Zoom = 34;
  o.CentreX = 140;
  w.state.Floor.FloorDistance = 62;
  w.state.Raster.BaseShade = 208;
}

std::vector<Scenario> Scenarios() {
  return {
      {"build_flat",
       [](World& w) { w.state.Object.Zoom = 48; },
       [](Renderer& r) { r.DrawBuildCubeFrame(); },
       {1, 12, 30}},
      {"build_shaded_zoom60",
       [](World& w) {
         w.state.Object.Zoom = 60;
         w.state.Build.BuildState = 2;
         w.state.Raster.BaseShade = 208;
         w.state.Object.SpeedX = 1, w.state.Object.SpeedY = 2, w.state.Object.SpeedZ = 2;
       },
       [](Renderer& r) { r.DrawBuildCubeFrame(); },
       {5, 25}},
      {"textured_cube",
       [](World& w) {
         w.state.Object.Zoom = 40;
         w.state.Object.SpeedX = -5;
       },
       [](Renderer& r) { r.DrawTexturedCubeFrame(); },
       {1, 10, 33}},
      {"lit_floor", LitFloorSetUp, [](Renderer& r) { r.DrawLitFloorFrame(); }, {1, 20, 60}},
      {"textured_floor", LitFloorSetUp, [](Renderer& r) { r.DrawTexturedFloorFrame(); }, {1, 30}},
      {"textured_floor_shadow",
       [](World& w) {
         LitFloorSetUp(w);
         w.state.Raster.OutlineFaces = 0;
         w.renderer.DrawTexturedFloorFrame();  // places the light and the plane
         w.state.Raster.ShadowMode = 1;
         w.state.Object.CentreY = 95;
       },
       [](Renderer& r) { r.DrawTexturedFloorFrame(); },
       {1, 40}},
  };
}

bool Updating() {
  const char* v = std::getenv("TAR_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

TEST(GoldenFrames, EveryScenePixelForPixel) {
  for (const Scenario& s : Scenarios()) {
    World w;
    w.screen.CopyBackgroundToBothPages();
    s.setUp(w);
    const int last = *s.kept.rbegin();
    for (int frame = 1; frame <= last; ++frame) {
      s.frame(w.renderer);
      ASSERT_TRUE(w.screen.GuardIntact()) << s.name << " frame " << frame;
      if (!s.kept.count(frame)) continue;
      const int drawn = w.screen.drawPageIndex ^ 1;
      const std::uint8_t* page = w.screen.Page(drawn);
      const std::string path = std::string(TAR_TEST_DATA_DIR) + "/" + s.name + "_" +
                               std::to_string(frame) + ".png";
      if (Updating()) {
        ASSERT_TRUE(WritePng(path, page, 320, 200)) << path;
        continue;
      }
      std::vector<std::uint8_t> want;
      int width = 0, height = 0;
      ASSERT_TRUE(ReadPng(path, want, width, height)) << "cannot read " << path;
      ASSERT_EQ(width, 320) << path;
      ASSERT_EQ(height, 200) << path;
      int differing = 0, first = -1;
      for (int i = 0; i < 64000; ++i) {
        if (page[i] != want[i]) {
          if (first < 0) first = i;
          ++differing;
        }
      }
      EXPECT_EQ(differing, 0) << path << ": first difference at column " << first % 320 << ", row "
                              << first / 320 << " (" << int{page[first < 0 ? 0 : first]} << " instead of "
                              << int{want[first < 0 ? 0 : first]} << ")";
    }
  }
}

}  // namespace
}  // namespace tar::render3d::testing
