// The scenes drawn through a real display on the emulated machine: the same
// pictures as on the stand-in screen, and the convergence step reaching the
// DAC at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "display/display.h"
#include "fixture.h"
#include "golden.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace tar::render3d::testing {
namespace {

// Counterpart of World with a real Display in place of FakeScreen. The members are declared in
// dependency order: destruction runs backwards, so the renderer goes before the display, and the
// display before its state and the machine.
struct MachineWorld {
  MachineWorld() {
    platform::MachineSettings settings;
    settings.mirrorConsole = false;
    machine = std::make_unique<platform::Machine>(settings);
    display = std::make_unique<display::Display>(*machine, displayState);
    display->EnterGraphicsMode();
    // Points into the vector owned by screen, which must keep its size and outlive the drawing.
    displayState.BackgroundBuffer = screen.background.data();
    displayState.CurrentPalette = screen.palette;
    display->CopyBackgroundToDrawPage();
    display->FlipPages();
    display->CopyBackgroundToDrawPage();
    renderer = std::make_unique<Renderer>(state, model, sine, bitmaps, *display);
  }
  // The page the last frame drew.
  const std::uint8_t* DrawnPage() {
    return machine->videoWindow().data() + display::kPageOffset[displayState.DrawPageIndex ^ 1];
  }

  FakeScreen screen;  // only for its background and palette
  RenderState state;
  resources::PointSet model = BoxModel();
  resources::SineTable sine = RoundedSineTable();
  resources::BitmapSet bitmaps = SmallBitmaps();
  std::unique_ptr<platform::Machine> machine;
  display::DisplayState displayState;
  std::unique_ptr<display::Display> display;
  std::unique_ptr<Renderer> renderer;
};

TEST(MachineScenes, SamePicturesAsOnTheStandInScreen) {
  for (const Scenario& s : GoldenScenarios()) {
    MachineWorld w;
    s.setUp(w.state, *w.renderer);
    const int last = *s.kept.rbegin();
    for (int frame = 1; frame <= last; ++frame) {
      (w.renderer.get()->*s.frame)();
      if (s.kept.count(frame)) CheckGolden(s.name, frame, w.DrawnPage());
    }
  }
}

TEST(MachineScenes, ConvergenceStepReachesTheDacWithinTheFrame) {
  MachineWorld w;
  w.state.Object.Zoom = 40;
  w.state.Build.BuildState = 1;
  const display::Palette before = w.displayState.CurrentPalette;
  // Switched on after the constructor's own page flip, which must not be taken for the first 0x3D4
  // write below.
  w.machine->recordPortWrites(true);
  w.renderer->DrawBuildCubeFrame();
  // The face entries go out before the flip's start-address writes.
  const auto& writes = w.machine->portWrites();
  // Port 0x3C8 selects the DAC entry to write and 0x3D4 selects a CRTC register, so the positions
  // of these writes in the log give the order of palette change and flip.
  const auto firstFace = std::find_if(writes.begin(), writes.end(), [](const auto& pw) {
    return pw.port == 0x3C8 && (pw.value == 64 || pw.value == 67 || pw.value == 70);
  });
  const auto firstFlip =
      std::find_if(writes.begin(), writes.end(), [](const auto& pw) { return pw.port == 0x3D4; });
  EXPECT_NE(firstFace, writes.end());
  EXPECT_LT(firstFace - writes.begin(), firstFlip - writes.begin());
  const auto& dac = w.machine->vga().dac();
  int changed = 0;
  for (int entry : {64, 67, 70}) {
    const auto at = [entry](const display::Palette& p) {
      return std::array<std::uint8_t, 3>{p[3 * entry], p[3 * entry + 1], p[3 * entry + 2]};
    };
    if (at(before) == at(w.displayState.CurrentPalette)) continue;  // a face not seen
    ++changed;
    const std::array<std::uint8_t, 3> shown{dac[3 * entry], dac[3 * entry + 1], dac[3 * entry + 2]};
    EXPECT_EQ(shown, at(w.displayState.CurrentPalette)) << "entry " << entry;
  }
  // Without this, the loop would pass even if it had skipped all three entries.
  EXPECT_GE(changed, 1);
}

}  // namespace
}  // namespace tar::render3d::testing
