/*
 * Checks the fixed-point steps that turn a model face into screen points, one at a time: advancing
 * the angles, scaling, rotating, lighting and projecting. The steps hand data on through the
 * shared Object state, where WorkPoints 0 to 3 are the corners and 4 is the normal. Many expected
 * values are deliberately inexact, because they pin the rounding, 16-bit wrapping and skipped
 * divisions of the integer arithmetic. ZeroZoom runs the steps together in the order they depend
 * on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixture.h"

namespace tar::render3d::testing {
namespace {

// The root may come out one above the true integer root: 24 gives 5 and 255 gives 16, while 65535
// gives 255. Light values depend on these roots, so a more exact routine would fail here too.
TEST(IntSqrt, FixedCasesAndTheInputsThatComeOutOneHigh) {
  struct Case {
    std::uint16_t n, root;
  };
  for (const Case c : {Case{0, 0},
                       {1, 1},
                       {2, 1},
                       {3, 1},
                       {24, 5},
                       {255, 16},
                       {10000, 100},
                       {32400, 180},
                       {65535, 255}}) {
    EXPECT_EQ(Renderer::IntSqrt(c.n), c.root) << "n=" << c.n;
  }
  int high = 0;
  // The counter is wider than 16 bits because a 16-bit one would wrap to 0 after 0xFFFF and never
  // end the loop.
  for (std::uint32_t n = 0; n <= 0xFFFF; ++n) {
    const auto floorRoot = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n)));
    const std::uint32_t r = Renderer::IntSqrt(static_cast<std::uint16_t>(n));
    ASSERT_TRUE(r == floorRoot || r == floorRoot + 1) << "n=" << n << " gives " << r;
    high += r == floorRoot + 1;
  }
  EXPECT_EQ(high, 110);
}

// A coordinate is multiplied by the zoom and divided by 16, rounding down. At zoom 52, -10 gives
// -520/16 = -32.5 and becomes -33, while 10 becomes 32. The normal at index 4 must not be scaled.
TEST(ScaleFace, RoundsTowardMinusInfinityAtEveryZoomAndKeepsTheNormal) {
  struct Case {
    std::int16_t zoom;
    std::int16_t in, out;
  };
  const Case cases[] = {{52, -10, -33}, {52, 10, 32}, {52, 6, 19},  {52, -14, -46}, {16, -14, -14},
                        {0, -14, 0},    {-3, 10, -2}, {-3, -10, 1}, {-1, 6, -1},    {-1, -6, 0}};
  for (const Case& c : cases) {
    World w;
    w.model.x[0] = c.in;
    w.model.x[4] = 77;
    w.state.Object.Zoom = c.zoom;
    w.renderer.ScaleFace(0);
    EXPECT_EQ(w.state.Object.WorkPoints.x[0], c.out) << "zoom " << c.zoom << " value " << c.in;
    EXPECT_EQ(w.state.Object.WorkPoints.x[4], 77);
  }
}

// An angle that leaves 0 to 359 is set to the opposite end instead of being reduced modulo 360: 0
// - 4 gives 359, not 356, and 357 + 4 gives 0, not 1.
TEST(AdvanceAngles, WrapRuleAndSineLoads) {
  struct Case {
    std::int16_t start, speed;
    std::vector<std::int16_t> angles;
  };
  const Case cases[] = {
      {0, -4, {359, 355, 351}}, {7, -4, {3, 359, 355}}, {351, 3, {354, 357, 0, 3}},
      {357, 4, {0, 4}},         {123, 0, {123, 123}},
  };
  for (const Case& c : cases) {
    World w;
    auto& o = w.state.Object;
    o.AngleX = c.start;
    o.SpeedX = c.speed;
    o.SpeedY = o.SpeedZ = 0;
    for (std::int16_t want : c.angles) {
      // The values 999 are overwritten on every call, which proves that sine and cosine are
      // reloaded even at speed 0.
      o.SinX = o.CosX = 999;
      w.renderer.AdvanceAngles();
      ASSERT_EQ(o.AngleX, want) << "from " << c.start << " by " << c.speed;
      EXPECT_EQ(o.SinX, w.sine[want]);
      // The cosine is read from the sine table 90 degrees further on, wrapping at the end: angle
      // 300 reads entry 30.
      EXPECT_EQ(o.CosX, w.sine[(want + 90) % 360]);
    }
  }
}

// The product 100 * 255 = 25500 shifted by 8 gives 99, but -25500 gives -100. Subtracting them
// yields -99 and 100, so opposite inputs do not give exactly opposite results.
TEST(Rotate, EachProductIsShiftedOnItsOwn) {
  // Rotation by 90 degrees with sine 255: each term loses a little; negative
  // terms round down.
  struct Case {
    char axis;
    Point3 in, out;
  };
  const Case cases[] = {
      {'x', {5, 100, 0}, {5, 0, -99}},   {'x', {5, -100, 0}, {5, 0, 100}},
      {'x', {0, 0, 100}, {0, 99, 0}},    {'y', {100, 3, 0}, {0, 3, 99}},
      {'y', {0, 3, 100}, {-99, 3, 0}},   {'z', {100, 0, 7}, {0, -99, 7}},
      {'z', {0, -100, 7}, {-100, 0, 7}},
  };
  for (const Case& c : cases) {
    World w;
    auto& o = w.state.Object;
    o.SinX = o.SinY = o.SinZ = 255;
    o.CosX = o.CosY = o.CosZ = 0;
    o.WorkPoints.x[2] = c.in.x;
    o.WorkPoints.y[2] = c.in.y;
    o.WorkPoints.z[2] = c.in.z;
    if (c.axis == 'x') w.renderer.RotateX(2);
    if (c.axis == 'y') w.renderer.RotateY(2);
    if (c.axis == 'z') w.renderer.RotateZ(2);
    const Point3 got{o.WorkPoints.x[2], o.WorkPoints.y[2], o.WorkPoints.z[2]};
    EXPECT_EQ(got, c.out) << "axis " << c.axis << " from (" << c.in.x << "," << c.in.y << ","
                          << c.in.z << ") got (" << got.x << "," << got.y << "," << got.z << ")";
  }
}

// The order matters: turning about y first would leave (0, 100, 0) in place, and the x rotation
// would then end at (0, 0, -99).
TEST(RotateFace, RunsXThenYThenZOnAllFivePoints) {
  World w;
  auto& o = w.state.Object;
  // 90 degrees about x then about y: (0, 100, 0) -> (0, 0, -100) -> (99, 0, 0).
  o.SinX = o.SinY = 255;
  o.CosX = o.CosY = 0;
  o.SinZ = 0;
  // A cosine of 256 makes the z rotation exact; 255 would reduce the 99 to 98.
  o.CosZ = 256;
  // Point 4 is included because the normal has to turn with its corners.
  for (int p = 0; p < 5; ++p) {
    o.WorkPoints.x[p] = 0;
    o.WorkPoints.y[p] = 100;
    o.WorkPoints.z[p] = 0;
  }
  w.renderer.RotateFace();
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ((Point3{o.WorkPoints.x[p], o.WorkPoints.y[p], o.WorkPoints.z[p]}),
              (Point3{99, 0, 0}));
  }
}

// The result is 32 times the cosine between the normal and the direction from corner 3 to the
// viewer at (0, 0, 180). For the half turned face, 12780 * 32 / (100 * 180) is 22.7, cut to 22. If
// either length is zero there is no division and the old value stays.
TEST(ComputeLightValue, CosineTowardsTheViewerAndItsGuards) {
  struct Case {
    const char* what;
    Point3 normal, vertex;
    std::int16_t want;
  };
  const Case cases[] = {
      {"facing the viewer", {0, 0, 100}, {0, 0, 0}, 32},
      {"sideways", {100, 0, 0}, {0, 0, 0}, 0},
      {"turned away", {0, 0, -100}, {0, 0, 0}, -32},
      {"half turned", {71, 0, 71}, {0, 0, 0}, 22},
      {"zero normal keeps the old value", {0, 0, 0}, {0, 0, 0}, -7},
      {"vertex at the viewer keeps the old value", {0, 0, 100}, {0, 0, 180}, -7},
      // |V|^2 = 380^2 wraps to 13328, root 115; d = 38000 wraps to -27536.
      {"far vertex wraps", {0, 0, 100}, {0, 0, -200}, -76},
  };
  for (const Case& c : cases) {
    World w;
    auto& o = w.state.Object;
    o.LightValue = -7;
    o.WorkPoints.x[4] = c.normal.x, o.WorkPoints.y[4] = c.normal.y, o.WorkPoints.z[4] = c.normal.z;
    o.WorkPoints.x[3] = c.vertex.x, o.WorkPoints.y[3] = c.vertex.y, o.WorkPoints.z[3] = c.vertex.z;
    w.renderer.ComputeLightValue();
    EXPECT_EQ(o.LightValue, c.want) << c.what;
  }
}

// The scale factor is 23040 / (180 - z), and the product with a coordinate is shifted right by 7
// before the centre (160, 100) is added. At z = 90 the factor is 256, which doubles the offset. At
// z = 180 the divisor is zero and the slot keeps its contents.
TEST(ProjectPoint, PlacesPointsAndLeavesTheSlotForThePointInTheViewersPlane) {
  struct Case {
    Point3 p;
    std::int16_t x, y;
  };
  const Case cases[] = {
      {{0, 0, 0}, 160, 100},   {{-20, 30, 0}, 140, 130}, {{10, -10, 90}, 180, 80},
      {{-1, 1, 1}, 159, 101},  {{-3, 3, 10}, 156, 103},  {{0, 0, 180}, 1111, 2222},
      {{5, 0, 181}, 284, 100},  // behind the eye: f = -23040, f * x wraps
  };
  for (const Case& c : cases) {
    World w;
    auto& o = w.state.Object;
    o.PointTable.X[7] = 1111;
    o.PointTable.Y[7] = 2222;
    o.WorkPoints.x[1] = c.p.x, o.WorkPoints.y[1] = c.p.y, o.WorkPoints.z[1] = c.p.z;
    w.renderer.ProjectPoint(1, 7);
    EXPECT_EQ(o.PointTable.X[7], c.x) << c.p.x << "," << c.p.y << "," << c.p.z;
    EXPECT_EQ(o.PointTable.Y[7], c.y) << c.p.x << "," << c.p.y << "," << c.p.z;
  }
}

// Only X carries the hidden marker, so a stale Y in a hidden slot means nothing.
TEST(ResetPointTable, MarksEveryXAndLeavesY) {
  World w;
  auto& t = w.state.Object.PointTable;
  t.Y.fill(3);
  w.renderer.ResetPointTable();
  for (int s = 0; s < ScreenPointTable::kSlots; ++s) {
    ASSERT_EQ(t.X[s], kHiddenMarker);
    ASSERT_EQ(t.Y[s], 3);
  }
}

TEST(ZeroZoom, CollapsesTheCornersOntoTheCentreButStillLightsTheFace) {
  World w;
  auto& o = w.state.Object;
  o.Zoom = 0;
  o.AngleX = o.AngleY = o.AngleZ = 0;
  o.SpeedX = o.SpeedY = o.SpeedZ = 0;
  // This call is needed even at zero speed, since it loads the sines and cosines that RotateFace
  // uses.
  w.renderer.AdvanceAngles();
  w.renderer.ScaleFace(4);  // +z face, towards the viewer
  w.renderer.RotateFace();
  w.renderer.ComputeLightValue();
  EXPECT_EQ(o.LightValue, 32);  // measured from the origin
  // All corners are at the origin, yet the light value above is full because scaling leaves the
  // normal alone.
  for (int i = 0; i < 4; ++i) {
    w.renderer.ProjectPoint(i, i);
    EXPECT_EQ(o.PointTable.X[i], 160);
    EXPECT_EQ(o.PointTable.Y[i], 100);
  }
}

}  // namespace
}  // namespace tar::render3d::testing
