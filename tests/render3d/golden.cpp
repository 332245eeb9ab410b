/*
 * Defines the scenes to draw and checks a finished page against its stored picture. A test applies
 * a scenario's setUp to a fresh state, calls its frame method repeatedly, and hands the kept
 * frames to CheckGolden. Frames build on the state left by earlier ones, so the calls can't be
 * skipped or reordered.
 */
#include "golden.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.h"

namespace tar::render3d::testing {
namespace {

void LitFloorSetUp(RenderState& s, Renderer&) {
  s.Object.Zoom = 34;
  s.Object.CentreX = 140;
  s.Floor.FloorDistance = 62;
  s.Raster.BaseShade = 208;
}

// Only the exact value "1" counts; "0" or "yes" still compares.
bool Updating() {
  const char* v = std::getenv("TAR_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

}  // namespace

// Each kept set must have an entry, because the tests take its largest number as the count of
// frames to run.
std::vector<Scenario> GoldenScenarios() {
  return {
      {"build_flat",
       [](RenderState& s, Renderer&) { s.Object.Zoom = 48; },
       &Renderer::DrawBuildCubeFrame,
       {1, 12, 30}},
      {"build_shaded_zoom60",
       [](RenderState& s, Renderer&) {
         s.Object.Zoom = 60;
         s.Build.BuildState = 2;
         s.Raster.BaseShade = 208;
         s.Object.SpeedX = 1, s.Object.SpeedY = 2, s.Object.SpeedZ = 2;
       },
       &Renderer::DrawBuildCubeFrame,
       {5, 25}},
      {"textured_cube",
       [](RenderState& s, Renderer&) {
         s.Object.Zoom = 40;
         s.Object.SpeedX = -5;
       },
       &Renderer::DrawTexturedCubeFrame,
       {1, 10, 33}},
      {"textured_cube_left_smear",
       [](RenderState& s, Renderer&) {
         s.Object.Zoom = 52;
         s.Object.CentreX = 140;
         s.Raster.OutlineFaces = 0;
       },
       &Renderer::DrawTexturedCubeFrame,
       {2, 230}},
      {"lit_floor", LitFloorSetUp, &Renderer::DrawLitFloorFrame, {1, 20, 60}},
      {"textured_floor", LitFloorSetUp, &Renderer::DrawTexturedFloorFrame, {1, 30}},
      {"textured_floor_shadow",
       [](RenderState& s, Renderer& r) {
         LitFloorSetUp(s, r);
         s.Raster.OutlineFaces = 0;
         r.DrawTexturedFloorFrame();  // places the light and the plane
         // Set after the extra frame, which is therefore drawn without shadow mode. Numbering
         // starts after it too, so kept frame 1 is the second frame drawn.
         s.Raster.ShadowMode = 1;
         s.Object.CentreY = 95;
       },
       &Renderer::DrawTexturedFloorFrame,
       {1, 40}},
  };
}

void CheckGolden(const std::string& name, int frame, const std::uint8_t* page) {
  const std::string path =
      std::string(TAR_TEST_DATA_DIR) + "/" + name + "_" + std::to_string(frame) + ".png";
  if (Updating()) {
    ASSERT_TRUE(WritePng(path, page, 320, 200)) << path;
    return;
  }
  std::vector<std::uint8_t> want;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadPng(path, want, width, height)) << "cannot read " << path;
  ASSERT_EQ(width, 320) << path;
  ASSERT_EQ(height, 200) << path;
  int differing = 0, first = -1;
  // The size checks above guarantee that want holds 64000 bytes. An index splits into column and
  // row by 320: 16105 is column 105, row 50.
  for (int i = 0; i < 64000; ++i) {
    if (page[i] != want[i]) {
      if (first < 0) first = i;
      ++differing;
    }
  }
  if (first < 0) return;
  // One failure per picture, not per pixel. The int{} conversions print the bytes as numbers
  // instead of characters.
  ADD_FAILURE() << path << ": " << differing << " pixels differ, the first at column "
                << first % 320 << ", row " << first / 320 << " (" << int{page[first]}
                << " instead of " << int{want[first]} << ")";
}

}  // namespace tar::render3d::testing
