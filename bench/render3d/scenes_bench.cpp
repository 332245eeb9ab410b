// Frames per second of each box scene, drawn headless: the frame's restore,
// geometry and drawing run as in the show, the flip only swaps the page.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "render3d/renderer.h"

namespace tar::render3d {
namespace {

// Runs the show's renderer without a display and times single frames of its box scenes.
// HeadlessScreen stands for the screen: drawing goes into a block of memory holding both pages,
// and a flip changes which page the next frame restores and draws into. Bench joins that screen to
// a box model, a sine table and bitmaps made up here, so no program file is needed. RunScene
// builds one Bench, lets the scene set its starting state once, then calls the scene's frame
// method repeatedly on that same state.
class HeadlessScreen final : public SceneOutput {
 public:
  HeadlessScreen() : window_(PageTarget::kWindowSize), background_(64000) {
    // A 320x200 picture whose value goes up by one each seven bytes, from 113 to 127, then starts
    // again: bytes 0 to 6 hold 113, 98 to 104 hold 127, 105 holds 113.
    for (int i = 0; i < 64000; ++i) background_[i] = static_cast<std::uint8_t>(113 + (i / 7) % 15);
  }
  PageTarget DrawTarget() override { return {window_.data(), display::kPageOffset[page_]}; }
  // Copies from the background at the same row and column, into the current draw page only. The
  // scene's right and bottom edges are inclusive, hence the `<=` and the `+ 1` on the length.
  void RestoreSceneRect() override {
    std::uint8_t* p = window_.data() + display::kPageOffset[page_];
    for (int y = display::kSceneTop; y <= display::kSceneBottom; ++y)
      std::memcpy(p + y * 320 + display::kSceneLeft,
                  background_.data() + y * 320 + display::kSceneLeft,
                  display::kSceneRight - display::kSceneLeft + 1);
  }
  void FlipPages() override { page_ ^= 1; }
  display::Palette& CurrentPalette() override { return palette_; }
  // Port writes are dropped, so the figures hold no cost for an emulated card.
  void PortOut(std::uint16_t, std::uint8_t) override {}

 private:
  std::vector<std::uint8_t> window_;
  std::vector<std::uint8_t> background_;
  display::Palette palette_{};
  int page_ = 0;
};

// Each face takes five points in a row: four corners, then its outward normal, 100 long. Face f
// starts at index 5 * f, so the normal of face 1 is point 9.
resources::PointSet Box() {
  static constexpr std::int16_t kFaces[6][5][3] = {
      {{-10, -14, -10}, {-10, 6, -10}, {10, 6, -10}, {10, -14, -10}, {0, 0, -100}},
      {{10, 6, -10}, {10, 6, 10}, {10, -14, 10}, {10, -14, -10}, {100, 0, 0}},
      {{-10, 6, -10}, {-10, 6, 10}, {10, 6, 10}, {10, 6, -10}, {0, 100, 0}},
      {{-10, 6, -10}, {-10, -14, -10}, {-10, -14, 10}, {-10, 6, 10}, {-100, 0, 0}},
      {{-10, -14, 10}, {10, -14, 10}, {10, 6, 10}, {-10, 6, 10}, {0, 0, 100}},
      {{-10, -14, 10}, {-10, -14, -10}, {10, -14, -10}, {10, -14, 10}, {0, -100, 0}},
  };
  resources::PointSet s;
  for (int f = 0; f < 6; ++f)
    for (int i = 0; i < 5; ++i) {
      s.x[5 * f + i] = kFaces[f][i][0];
      s.y[5 * f + i] = kFaces[f][i][1];
      s.z[5 * f + i] = kFaces[f][i][2];
    }
  return s;
}

// Indexed by whole degrees and scaled by 255: entry 90 is 255, entry 270 is -255.
resources::SineTable Sines() {
  resources::SineTable t{};
  for (int d = 0; d < 360; ++d)
    t[d] = static_cast<std::int16_t>(std::lround(255.0 * std::sin(d * std::numbers::pi / 180.0)));
  return t;
}

resources::BitmapSet Bitmaps() {
  resources::BitmapSet b;
  for (int i = 0; i < 6; ++i) {
    // Pictures lie end to end, 55 * 64 = 3520 bytes each: the last starts at 17600 and the pool's
    // pictures end before byte 21120, which is set apart below.
    b.offset[i] = static_cast<std::uint16_t>(i * 55 * 64);
    b.rows[i] = 55;
    b.columns[i] = 64;
  }
  for (int i = 0; i < 6 * 55 * 64; ++i) b.pool[i] = static_cast<std::uint8_t>(i * 31);
  b.pool[6 * 55 * 64] = 0xFE;
  return b;
}

struct Bench {
  RenderState state;
  resources::PointSet model = Box();
  resources::SineTable sine = Sines();
  resources::BitmapSet bitmaps = Bitmaps();
  HeadlessScreen screen;
  // Must stay last: members are built in the order they are declared, and the renderer is given
  // the five above.
  Renderer renderer{state, model, sine, bitmaps, screen};
};

template <typename SetUp, typename Frame>
void RunScene(benchmark::State& st, SetUp setUp, Frame frame) {
  Bench b;
  setUp(b.state);
  // State is not reset between frames, so whatever a frame changes in it carries into the next.
  for (auto _ : st) {
    frame(b.renderer);
    benchmark::ClobberMemory();
  }
  st.counters["fps"] =
      benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

void LitFloor(RenderState& s) {
  s.Object.Zoom = 34;
  s.Object.CentreX = 140;
  s.Floor.FloorDistance = 62;
  s.Raster.BaseShade = 208;
}

void BM_BuildCubeShaded(benchmark::State& st) {
  RunScene(
      st,
      [](RenderState& s) {
        s.Object.Zoom = 60;
        s.Build.BuildState = 2;
      },
      [](Renderer& r) { r.DrawBuildCubeFrame(); });
}
void BM_BuildCubeConverging(benchmark::State& st) {
  RunScene(
      st,
      [](RenderState& s) {
        s.Object.Zoom = 60;
        s.Build.BuildState = 1;
        s.Build.ConvergeCount = 100;
      },
      [](Renderer& r) { r.DrawBuildCubeFrame(); });
}
void BM_TexturedCube(benchmark::State& st) {
  RunScene(
      st,
      [](RenderState& s) {
        s.Object.Zoom = 52;
        s.Object.SpeedX = -5;
      },
      [](Renderer& r) { r.DrawTexturedCubeFrame(); });
}
void BM_LitFloor(benchmark::State& st) {
  RunScene(st, LitFloor, [](Renderer& r) { r.DrawLitFloorFrame(); });
}
void BM_TexturedFloor(benchmark::State& st) {
  RunScene(st, LitFloor, [](Renderer& r) { r.DrawTexturedFloorFrame(); });
}
void BM_TexturedFloorShadows(benchmark::State& st) {
  RunScene(
      st,
      [](RenderState& s) {
        // Same start as BM_TexturedFloor, so the two rates differ only through the three settings
        // below.
        LitFloor(s);
        s.Raster.ShadowMode = 1;
        s.Raster.OutlineFaces = 0;
        s.Object.CentreY = 95;
      },
      [](Renderer& r) { r.DrawTexturedFloorFrame(); });
}

BENCHMARK(BM_BuildCubeShaded);
BENCHMARK(BM_BuildCubeConverging);
BENCHMARK(BM_TexturedCube);
BENCHMARK(BM_LitFloor);
BENCHMARK(BM_TexturedFloor);
BENCHMARK(BM_TexturedFloorShadows);

}  // namespace
}  // namespace tar::render3d
