/*
 * Draws frames of the cube and floor scenes into a fake screen and checks what they leave behind.
 * The tests build a World, write its shared state directly, call the renderer and read back
 * pixels, palette entries, port writes or projected points. Whether a face was drawn is judged by
 * the colours in the scene rectangle or by a point table slot that no longer holds kHiddenMarker.
 * Some tests call a single step, such as BounceAngles, ShadowPoint or DrawFaceShadow, with the
 * state a frame would have prepared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "fixture.h"

namespace tar::render3d::testing {
namespace {

using Rgb = std::array<std::uint8_t, 3>;
using PortLog = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

// The palette is a flat array of three bytes per entry, so entry 67 starts at byte 201.
Rgb Entry(const display::Palette& p, int i) { return {p[3 * i], p[3 * i + 1], p[3 * i + 2]}; }
void SetEntry(display::Palette& p, int i, Rgb c) {
  for (int k = 0; k < 3; ++k) p[3 * i + k] = c[k];
}

// How often each value occurs in the scene rectangle of `page`.
std::map<int, int> SceneHistogram(const FakeScreen& s, int page) {
  // Only values that occur get a key, so callers can use count() to ask whether a colour is
  // present at all. Both bounds of the rectangle are inclusive.
  std::map<int, int> h;
  for (int y = display::kSceneTop; y <= display::kSceneBottom; ++y)
    for (int x = display::kSceneLeft; x <= display::kSceneRight; ++x) ++h[s.Pixel(page, x, y)];
  return h;
}

bool SceneIsBackground(const FakeScreen& s, int page) {
  for (int y = display::kSceneTop; y <= display::kSceneBottom; ++y)
    for (int x = display::kSceneLeft; x <= display::kSceneRight; ++x)
      if (s.Pixel(page, x, y) != s.background[y * 320 + x]) return false;
  return true;
}

// Fills slots 0 to 3 with a square 20 pixels wide, centred on (110, 60), so a face can be drawn
// without projecting it first.
void PutSquare(ScreenPointTable& t) {
  const ScreenPoint q[4] = {{100, 50}, {120, 50}, {120, 70}, {100, 70}};
  for (int i = 0; i < 4; ++i) t.X[i] = q[i].x, t.Y[i] = q[i].y;
}

// A component moves by at most one level per call, and the call counts when all three have reached
// the goal after the step. Red going from 10 towards 12 stops at 11 and does not count; from 10
// towards 11 it arrives and does.
TEST(Convergence, EachComponentStepsOneLevelAndCountsWhenClose) {
  struct Case {
    Rgb own, goal, after;
    bool counted;
  };
  const Case cases[] = {
      {{10, 20, 30}, {11, 19, 30}, {11, 19, 30}, true},
      {{10, 20, 30}, {12, 20, 30}, {11, 20, 30}, false},
      {{10, 20, 30}, {10, 20, 30}, {10, 20, 30}, true},
      {{63, 0, 5}, {0, 63, 4}, {62, 1, 4}, false},
  };
  for (const Case& c : cases) {
    World w;
    PutSquare(w.state.Object.PointTable);
    w.state.Build.BuildState = 1;
    // The count starts far beyond six, so going to 41 must leave BuildState at 1.
    w.state.Build.ConvergeCount = 40;
    // The goal entry is the base shade less the light value: 176 - 10 = 166, the entry filled
    // below.
    w.state.Raster.BaseShade = 176;
    w.state.Object.LightValue = 10;
    SetEntry(w.screen.palette, 67, c.own);
    SetEntry(w.screen.palette, 166, c.goal);
    w.renderer.DrawBuildFace(6);  // colour index 6: entry 67
    EXPECT_EQ(Entry(w.screen.palette, 67), c.after);
    EXPECT_EQ(Entry(w.screen.palette, 166), c.goal);
    // Port 0x3C8 selects the DAC entry and 0x3C9 takes red, green and blue in that order. The
    // writes are expected even when the colour already equals its goal.
    const PortLog want = {
        {0x3C8, 67}, {0x3C9, c.after[0]}, {0x3C9, c.after[1]}, {0x3C9, c.after[2]}};
    EXPECT_EQ(w.screen.ports, want);
    EXPECT_EQ(w.state.Build.ConvergeCount, c.counted ? 41 : 40);
    EXPECT_EQ(w.state.Build.BuildState, 1);
    EXPECT_EQ(w.screen.Pixel(0, 110, 60), 67) << "still painted in its own colour";
  }
}

// The state changes in the middle of a frame: the face that raises the count from 5 to 6 keeps its
// own colour, and the faces drawn after it are shaded.
TEST(Convergence, SixthEventTurnsTheLaterFacesOfTheFrameShaded) {
  World w;
  auto& o = w.state.Object;
  o.Zoom = 48;
  o.AngleX = 20, o.AngleY = 30, o.AngleZ = 0;
  // Zero speeds hold the cube in a pose that shows more than one face.
  o.SpeedX = o.SpeedY = o.SpeedZ = 0;
  w.state.Build.BuildState = 1;
  w.state.Build.ConvergeCount = 5;
  // Every goal equals every face colour: the first visible face converges.
  for (int i = 0; i < 256; ++i) SetEntry(w.screen.palette, i, {5, 6, 7});
  w.renderer.DrawBuildCubeFrame();
  EXPECT_EQ(w.state.Build.ConvergeCount, 6);
  EXPECT_EQ(w.state.Build.BuildState, 2);
  // One stepped face makes four port writes, the index and three components.
  EXPECT_EQ(w.screen.ports.size(), 4u) << "only the first face was stepped";
  const auto h = SceneHistogram(w.screen, 0);
  int own = 0, shaded = 0;
  // The loop counts distinct colours, not pixels, because each histogram key adds at most one.
  // With a base shade of 176, light values 1 to 32 give 175 down to 144.
  for (const auto& [value, count] : h) {
    own += value == 64 || value == 67 || value == 70;
    shaded += value >= 144 && value <= 175;
  }
  EXPECT_EQ(own, 1);
  EXPECT_GE(shaded, 1);
}

TEST(BuildCube, FlatStateTouchesNeitherPaletteNorDac) {
  World w;
  w.state.Object.Zoom = 40;
  const display::Palette before = w.screen.palette;
  for (int i = 0; i < 3; ++i) w.renderer.DrawBuildCubeFrame();
  EXPECT_EQ(w.screen.palette, before);
  EXPECT_TRUE(w.screen.ports.empty());
  EXPECT_EQ(w.screen.flips, 3);
}

// A light value of exactly 0 is the boundary of the visibility test. The textured cube still draws
// such a face, while the other three scenes need a value above it.
TEST(Culling, AFaceSeenEdgeOnIsDrawnOnlyByTheTexturedCube) {
  // One face in the plane x = 0, its normal along +x: LightValue 0.
  const Point3 corners[4] = {{0, -10, -10}, {0, 10, -10}, {0, 10, 10}, {0, -10, 10}};
  struct Case {
    const char* scene;
    bool drawn;
  };
  for (const Case c : {Case{"build", false},
                       {"textured", true},
                       {"lit floor", false},
                       {"textured floor", false}}) {
    World w;
    // A face takes five consecutive model points: four corners, then the normal at index 4.
    for (int i = 0; i < 4; ++i)
      w.model.x[i] = corners[i].x, w.model.y[i] = corners[i].y, w.model.z[i] = corners[i].z;
    w.model.x[4] = 100, w.model.y[4] = 0, w.model.z[4] = 0;
    auto& o = w.state.Object;
    o.FaceCount = 1;
    // Zoom counts in sixteenths, so 16 keeps the model at its own size.
    o.Zoom = 16;
    o.SpeedX = o.SpeedY = o.SpeedZ = 0;
    w.state.Raster.OutlineFaces = 0;
    w.state.Raster.ShadowMode = 1;  // no floor in the textured floor scene
    w.screen.CopyBackgroundToBothPages();
    const std::string scene = c.scene;
    if (scene == "build") w.renderer.DrawBuildCubeFrame();
    if (scene == "textured") w.renderer.DrawTexturedCubeFrame();
    if (scene == "lit floor") w.renderer.DrawLitFloorFrame();
    if (scene == "textured floor") w.renderer.DrawTexturedFloorFrame();
    // This confirms the premise of the test: the face really was edge-on when its light value was
    // computed.
    EXPECT_EQ(o.LightValue, 0) << scene;
    int texels = 0;
    // With x = 0 for all corners the face collapses onto screen column 160, so that column is
    // where its texels must be looked for.
    for (int y = 0; y < 200; ++y)
      texels += w.screen.Pixel(0, 160, y) >= 1 && w.screen.Pixel(0, 160, y) <= 16;
    EXPECT_EQ(texels > 0, c.drawn) << scene;
    if (scene == "build") {
      EXPECT_TRUE(SceneIsBackground(w.screen, 0));
    }
    // The hidden marker in slot 0 shows that the face was dropped before its corners were
    // projected.
    if (scene == "lit floor") {
      EXPECT_EQ(o.PointTable.X[0], kHiddenMarker);
    }
  }
}

// The bounds are checked after the step, and a bound that is reached reverses the speed. The z
// angle turns at 340 and 359 whatever lower bound is passed; the y angle turns at that bound and
// at 350.
TEST(BounceAngles, TurningPoints) {
  struct Case {
    const char* what;
    std::int16_t start, speed, lowerBound;
    bool zAngle;
    std::vector<std::int16_t> angles;
  };
  std::vector<std::int16_t> zSwing, ySwing;
  for (int a = 341; a <= 359; ++a) zSwing.push_back(static_cast<std::int16_t>(a));
  for (int a = 358; a >= 340; --a) zSwing.push_back(static_cast<std::int16_t>(a));
  zSwing.push_back(341);
  for (int a = 339; a >= 301; --a) ySwing.push_back(static_cast<std::int16_t>(a));
  for (int a = 302; a <= 350; ++a) ySwing.push_back(static_cast<std::int16_t>(a));
  ySwing.push_back(349);
  const Case cases[] = {
      {"z between 340 and 359", 340, 1, 301, true, zSwing},
      {"y between the lower bound and 350", 340, -1, 301, false, ySwing},
      {"y under the raised lower bound alternates", 320, -1, 340, false, {319, 320, 319, 320}},
  };
  for (const Case& c : cases) {
    World w;
    auto& f = w.state.Floor;
    // Floor and light get the same start and speed, so both must run through the same sequence.
    if (c.zAngle) {
      f.FloorAngleZ = f.LightAngleZ = c.start;
      f.FloorSpeedZ = f.LightSpeedZ = c.speed;
    } else {
      f.FloorAngleY = f.LightAngleY = c.start;
      f.FloorSpeedY = f.LightSpeedY = c.speed;
    }
    std::vector<std::int16_t> floor, light;
    for (std::size_t i = 0; i < c.angles.size(); ++i) {
      w.renderer.BounceAngles(c.lowerBound);
      floor.push_back(c.zAngle ? f.FloorAngleZ : f.FloorAngleY);
      light.push_back(c.zAngle ? f.LightAngleZ : f.LightAngleY);
    }
    EXPECT_EQ(floor, c.angles) << c.what;
    EXPECT_EQ(light, c.angles) << c.what;
  }
}

// The corner is projected from the light onto the floor plane in integer arithmetic. Whenever the
// division has no usable result, the target point must keep its previous contents.
TEST(ShadowPoint, RayMeetsThePlaneOrTheResultStaysAsItWas) {
  struct Case {
    const char* what;
    Point3 light, normal, corner, result;
  };
  const Point3 kept{-1, -2, -3};
  const Case cases[] = {
      {"ray through the corner", {-240, 0, 0}, {-100, 0, 0}, {10, 5, 3}, {61, 7, 4}},
      {"corner on the plane", {-240, 0, 0}, {-100, 0, 0}, {62, 5, 3}, kept},
      {"ray parallel to the plane", {10, 5, 3}, {-100, 0, 0}, {10, 5, 3}, kept},
      {"quotient above 16 bits", {-201, 0, 0}, {-1, 0, 0}, {-200, 0, 0}, kept},
      {"quotient below 16 bits", {-199, 0, 0}, {-1, 0, 0}, {-200, 0, 0}, kept},
  };
  for (const Case& c : cases) {
    World w;
    w.state.Floor.FloorDistance = 62;
    w.state.Floor.LightPosition = c.light;
    w.state.Floor.FloorNormal = c.normal;
    auto& wp = w.state.Object.WorkPoints;
    wp.x[1] = c.corner.x, wp.y[1] = c.corner.y, wp.z[1] = c.corner.z;
    // The target is seeded with recognisable values, so a case without a result can be told from
    // one that wrote zeros.
    wp.x[20] = kept.x, wp.y[20] = kept.y, wp.z[20] = kept.z;
    w.renderer.ShadowPoint(1, 20);
    EXPECT_EQ((Point3{wp.x[20], wp.y[20], wp.z[20]}), c.result) << c.what;
  }
}

// Only a face whose normal points towards the light casts a shadow. The light sits at x = -240, so
// a normal along -x casts and one along +x does not.
TEST(DrawFaceShadow, UsesTheFacesWorkPointsAndSlotsOnlyWhenLit) {
  struct Case {
    std::int16_t normalX;
    bool casts;
  };
  for (const Case c : {Case{-100, true}, {100, false}}) {
    World w;
    auto& o = w.state.Object;
    w.state.Floor.FloorDistance = 62;
    w.state.Floor.LightPosition = {-240, 0, 0};
    w.state.Floor.FloorNormal = {-100, 0, 0};
    const Point3 face[4] = {{-10, -10, -10}, {-10, 10, -10}, {-10, 10, 10}, {-10, -10, 10}};
    for (int i = 0; i < 4; ++i)
      o.WorkPoints.x[i] = face[i].x, o.WorkPoints.y[i] = face[i].y, o.WorkPoints.z[i] = face[i].z;
    o.WorkPoints.x[4] = c.normalX, o.WorkPoints.y[4] = 0, o.WorkPoints.z[4] = 0;
    // With every slot marked hidden beforehand, any other value must have been written by the call
    // below.
    o.PointTable.X.fill(kHiddenMarker);
    w.renderer.DrawFaceShadow(2);
    for (int i = 0; i < 4; ++i) {
      // The ray from x = -240 through x = -10 meets x = 62 at 1.31 times the
      // corner's distance from the axis.
      EXPECT_EQ(o.PointTable.X[40 + i] != kHiddenMarker, c.casts) << i;
      if (c.casts) {
        EXPECT_EQ(o.WorkPoints.x[15 + i], 62) << i;
      }
    }
    // Face 2 owns slots 40 to 43, so the slots on either side must stay untouched.
    EXPECT_EQ(o.PointTable.X[39], kHiddenMarker);
    EXPECT_EQ(o.PointTable.X[44], kHiddenMarker);
    EXPECT_EQ(SceneHistogram(w.screen, 0).count(kShadowColour) > 0, c.casts);
  }
}

// The first frame draws the floor and sets up light and normal; the later frames run in shadow
// mode and must neither move them nor show the floor.
TEST(TexturedFloor, ShadowModeDrawsNoFloorKeepsTheLightAndDarkensTheBackground) {
  World w;
  auto& o = w.state.Object;
  o.Zoom = 34;
  o.CentreX = 140;
  w.state.Floor.FloorDistance = 62;
  w.state.Raster.OutlineFaces = 0;
  w.screen.CopyBackgroundToBothPages();
  w.renderer.DrawTexturedFloorFrame();
  EXPECT_GT(SceneHistogram(w.screen, 0)[kFloorColour], 0);
  const Point3 light = w.state.Floor.LightPosition, normal = w.state.Floor.FloorNormal;

  w.state.Raster.ShadowMode = 1;
  o.CentreY = 95;
  for (int i = 0; i < 4; ++i) w.renderer.DrawTexturedFloorFrame();
  EXPECT_EQ(w.state.Floor.LightPosition, light);
  EXPECT_EQ(w.state.Floor.FloorNormal, normal);
  const auto h = SceneHistogram(w.screen, 0);
  // Page 0 held floor pixels after the first frame, so their absence also shows that they were
  // erased. The shadow has no colour of its own here because it alters the background instead.
  EXPECT_EQ(h.count(kFloorColour), 0u);
  EXPECT_EQ(h.count(kShadowColour), 0u);
  int darkened = 0;
  for (int y = display::kSceneTop; y <= display::kSceneBottom; ++y)
    for (int x = display::kSceneLeft; x <= display::kSceneRight; ++x) {
      const int was = w.screen.background[y * 320 + x], now = w.screen.Pixel(0, x, y);
      // A shadowed pixel is the background value less 5, but not below 113: 120 becomes 115 and
      // 116 becomes 113.
      darkened += now == (was - 5 < 113 ? 113 : was - 5);
    }
  EXPECT_GT(darkened, 100);
}

}  // namespace
}  // namespace tar::render3d::testing

namespace tar::render3d::testing {
namespace {

// Casting a shadow depends on the light and being drawn depends on the viewer, so one face can do
// either without the other.
TEST(LitFloor, ShadowsFollowTheLightAndFacesTheViewer) {
  struct Case {
    const char* what;
    int boxFace;
    bool drawn, shadow;
  };
  const Case cases[] = {
      {"-x face: towards the light, away from the viewer", 3, false, true},
      {"+z face: towards the viewer, away from the light", 4, true, false},
  };
  for (const Case& c : cases) {
    World w;
    const resources::PointSet box = BoxModel();
    // The chosen box face is copied into the first face position, so its corners use slot 0
    // onwards and its shadow starts at kShadowSlotBase.
    for (int i = 0; i < 5; ++i) {
      w.model.x[i] = box.x[5 * c.boxFace + i];
      w.model.y[i] = box.y[5 * c.boxFace + i];
      w.model.z[i] = box.z[5 * c.boxFace + i];
    }
    auto& o = w.state.Object;
    auto& f = w.state.Floor;
    o.FaceCount = 1;
    o.Zoom = 16;
    o.SpeedX = o.SpeedY = o.SpeedZ = 0;
    // With all four angles at zero and not moving, the light stays on the -x axis at distance 240,
    // as checked below.
    f.FloorAngleY = f.FloorAngleZ = f.LightAngleY = f.LightAngleZ = 0;
    f.FloorSpeedY = f.FloorSpeedZ = f.LightSpeedY = f.LightSpeedZ = 0;
    f.FloorDistance = 62;
    // Slots that are never projected keep what they held, so the table must be marked hidden
    // before the frame for the checks on X to mean anything.
    w.renderer.ResetPointTable();
    w.renderer.DrawLitFloorFrame();
    EXPECT_EQ(f.LightPosition, (Point3{-240, 0, 0})) << c.what;
    EXPECT_EQ(o.PointTable.X[0] != kHiddenMarker, c.drawn) << c.what;
    EXPECT_EQ(o.PointTable.X[kShadowSlotBase] != kHiddenMarker, c.shadow) << c.what;
    const auto h = SceneHistogram(w.screen, 0);
    EXPECT_EQ(h.count(kShadowColour) > 0, c.shadow) << c.what;
    EXPECT_GT(h.count(kFloorColour), 0u) << c.what;
  }
}

}  // namespace
}  // namespace tar::render3d::testing
