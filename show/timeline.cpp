// The show's script, counted in frames.
#include "effects/wobble.h"
#include "platform/machine.h"
#include "resources/bitmap_set.h"
#include "show/show.h"

namespace tar::show {

namespace {
// Zoom and the angle speeds are 16-bit variables: steps wrap.
void Step(std::int16_t& value, int by) { value = static_cast<std::int16_t>(value + by); }

// A stash that was never allocated (a show built without its blocks) leaves
// the working set as it is.
void RestoreStash(const std::uint8_t* stash, std::size_t size, resources::BitmapSet& set) {
  if (stash != nullptr) resources::RestoreBitmapSet({stash, size}, set);
}
}  // namespace

std::string PhaseChapter(int pass, int phase) {
  // Phases count from 1 but the names from 0, so phase 8 of pass 2 reads "pass 2, phase 8: the
  // textured cube". The phase must be 1 to 16.
  return "pass " + std::to_string(pass) + ", phase " + std::to_string(phase) + ": " +
         std::string(kPhaseNames[static_cast<std::size_t>(phase - 1)]);
}

void Show::MarkPhase(int phase) { machine_.markChapter(PhaseChapter(passesBegun_, phase)); }

// The display is declared before the renderer and the scroller, so it is already built when they
// receive it.
Show::Show(platform::Machine& machine, DataArea& data, sound::PlayerDriver& player,
           std::span<const std::uint8_t> scrollText)
    : machine_(machine),
      data_(data),
      display_(machine, data.Display),
      renderer_(data.Render, data.Resources.ModelPoints, data.Resources.SineTable,
                data.Resources.WorkingSet, display_),
      scroller_(display_, data.Resources.Font, scrollText, data.Scroller),
      music_(player, data.Music) {}

// The passes have no end of their own; ESC leaves them by the exception from PollKeyboard. The
// finale does not poll, so no second request can arise outside the try.
void Show::RunShow() {
  try {
    Opening();
    for (;;) Pass();
  } catch (const FinaleRequested&) {
  }
  Finale();
  Shutdown();
}

// Draws one frame of the new look between the two halves of the flash, without polling the
// keyboard.
void Show::FlashSwitch(Frame frame) {
  display_.FlashToWhite();
  (renderer_.*frame)();
  display_.FlashBack();
}

void Show::Opening() {
  machine_.markChapter(kOpeningChapter);
  effects::WobbleState& wobble = data_.Wobble;
  display_.ClearDrawPage();
  // The flip between the two clears brings the other page up for drawing, so both start empty.
  display_.FlipPages();
  display_.ClearDrawPage();
  renderer_.ResetPointTable();
  for (int i = 0; i < 26; ++i) display_.FadeInStep();
  for (int toDraw = 160; toDraw > 0; --toDraw) {
    effects::DrawWobbleFrame(display_, data_.Resources.SineTable, wobble);
    wobble.WobblePhase = static_cast<std::int16_t>(wobble.WobblePhase + 9);
    // Keeps the phase below 360, the length of the sine table: 355 + 9 = 364 becomes 4. One
    // subtraction is enough for a step of 9.
    if (wobble.WobblePhase >= 360) wobble.WobblePhase -= 360;
    PollKeyboard();
    // True on 40 of the 160 frames, so the amplitude falls by 40. With the 26 fade steps before
    // the loop and the 30 after it, the fade takes 96 steps.
    if (toDraw % 4 == 0) {
      Step(wobble.WobbleAmplitude, -1);
      display_.FadeInStep();
    }
  }
  effects::DrawWobbleFrame(display_, data_.Resources.SineTable, wobble);
  for (int i = 0; i < 30; ++i) display_.FadeInStep();
  display_.CopyBackgroundToDrawPage();
  display_.FlipPages();
  display_.CopyBackgroundToDrawPage();
  scroller_.InstallTextScroller();
}

// Runs the sixteen phases once. Zoom, speeds and modes carry over from one phase to the next, so
// changing one phase can alter the length or look of later ones. Zoom goes 0, 60, 49, 34, then 48,
// 34, 52 and back to 0.
void Show::Pass() {
  render3d::ObjectState& object = data_.Render.Object;
  render3d::RasterState& raster = data_.Render.Raster;
  render3d::BuildCubeState& build = data_.Render.Build;
  render3d::FloorState& floor = data_.Render.Floor;
  render3d::Renderer& r = renderer_;
  auto frames = [this](int count, Frame frame) {
    for (int i = 0; i < count; ++i) {
      (renderer_.*frame)();
      PollKeyboard();
    }
  };
  // Polls before drawing, so ESC leaves the coming frame undrawn; the other helper has drawn its
  // frame by then.
  auto pollFirst = [this](int count, Frame frame) {
    for (int i = 0; i < count; ++i) {
      PollKeyboard();
      (renderer_.*frame)();
    }
  };
  const Frame buildCube = &render3d::Renderer::DrawBuildCubeFrame;
  const Frame texturedCube = &render3d::Renderer::DrawTexturedCubeFrame;
  const Frame litFloor = &render3d::Renderer::DrawLitFloorFrame;
  const Frame texturedFloor = &render3d::Renderer::DrawTexturedFloorFrame;
  // Counted before the first MarkPhase, so that the first pass is named pass 1.
  ++passesBegun_;

  // start
  object.CentreY = 100;
  raster.OutlineFaces = 1;
  // The working set holds the second bitmap set at this point, from the reading at start-up or
  // from phase 12 of the last pass.
  RestoreStash(data_.Resources.BitmapStashA, resources::kBitmapStashASize,
               data_.Resources.WorkingSet);
  display_.CopyTargetRange(0, 64);
  raster.ShadowMode = 0;
  raster.BaseShade = 176;
  object.CentreX = 160;
  build.BuildState = 0;
  object.Zoom = 0;

  // 1: the box grows in.
  MarkPhase(1);
  FlashSwitch(buildCube);
  for (int i = 1; i <= 120; ++i) {
    r.DrawBuildCubeFrame();
    PollKeyboard();
    // Every second frame adds 1, so 120 frames bring Zoom from 0 to 60.
    if (i % 2 == 0) Step(object.Zoom, 1);
  }
  // 2
  MarkPhase(2);
  frames(30, buildCube);
  // 3: the colours converge.
  MarkPhase(3);
  build.BuildState = static_cast<std::uint8_t>(build.BuildState + 1);
  frames(190, buildCube);
  // 4
  MarkPhase(4);
  object.SpeedX = -2;
  // The reset and the increment below leave 1 whatever the state was; phase 5 then raises it to 2.
  build.BuildState = 0;
  raster.BaseShade = 208;
  build.BuildState = static_cast<std::uint8_t>(build.BuildState + 1);
  pollFirst(70, buildCube);
  // 5: light-shaded.
  MarkPhase(5);
  build.BuildState = static_cast<std::uint8_t>(build.BuildState + 1);
  raster.BaseShade = 208;
  frames(200, buildCube);
  // 6
  MarkPhase(6);
  object.SpeedX = 3;
  // The length follows from Zoom: 11 frames from 60 down to 49.
  while (object.Zoom > 49) {
    r.DrawBuildCubeFrame();
    PollKeyboard();
    Step(object.Zoom, -1);
  }
  // 7
  MarkPhase(7);
  object.SpeedX = 1;
  object.SpeedY = 2;
  object.SpeedZ = 2;
  frames(80, buildCube);
  // 8: the textured cube.
  MarkPhase(8);
  object.SpeedX = -5;
  object.SpeedY = 3;
  object.SpeedZ = 3;
  display_.CopyTargetRange(60, 30);
  FlashSwitch(texturedCube);
  frames(150, texturedCube);
  // 9
  MarkPhase(9);
  // Zoom falls from 49 to 34 with no poll, so a key pressed here waits for phase 10.
  for (int i = 0; i < 15; ++i) {
    Step(object.Zoom, -1);
    r.DrawTexturedCubeFrame();
  }
  // 10: the lit box over the floor.
  MarkPhase(10);
  floor.FloorAngleX = 0;
  floor.FloorAngleY = 340;
  floor.FloorAngleZ = 340;
  floor.LightAngleX = 0;
  floor.LightAngleY = 345;
  floor.LightAngleZ = 345;
  floor.FloorSpeedZ = 1;
  floor.FloorSpeedY = -1;
  floor.LightSpeedZ = 1;
  floor.LightSpeedY = -1;
  object.SpeedX = -4;
  object.CentreX = 140;
  floor.FloorDistance = 62;
  FlashSwitch(litFloor);
  frames(475, litFloor);
  // 11
  MarkPhase(11);
  FlashSwitch(texturedFloor);
  frames(305, texturedFloor);
  // 12: the portraits in grey.
  MarkPhase(12);
  RestoreStash(data_.Resources.BitmapStashB, resources::kBitmapStashBSize,
               data_.Resources.WorkingSet);
  raster.OutlineFaces = 0;
  display_.GreyRamp();
  // Saved before Zoom is overwritten: phase 13 steps from 48 back down to this value, 34, in 14
  // frames.
  data_.Control.RememberedZoom = object.Zoom;
  object.Zoom = 48;
  FlashSwitch(texturedCube);
  pollFirst(300, texturedCube);
  // 13
  MarkPhase(13);
  while (object.Zoom > data_.Control.RememberedZoom) {
    Step(object.Zoom, -1);
    r.DrawTexturedCubeFrame();
  }
  // 14: shadows over the logo.
  MarkPhase(14);
  object.CentreY = 95;
  // FlashSwitch is written out here because the shadow mode must change after the screen has gone
  // white and before the frame is drawn.
  display_.FlashToWhite();
  ++raster.ShadowMode;
  r.DrawTexturedFloorFrame();
  display_.FlashBack();
  frames(300, texturedFloor);
  // 15
  MarkPhase(15);
  raster.ShadowMode = 0;
  FlashSwitch(texturedCube);
  // Two frames for each step of Zoom: from 34 to 52 makes 18 rounds and 36 frames, with one poll a
  // round.
  do {
    r.DrawTexturedCubeFrame();
    Step(object.Zoom, 1);
    r.DrawTexturedCubeFrame();
    PollKeyboard();
  } while (object.Zoom < 52);
  // 16: the box shrinks away.
  MarkPhase(16);
  // Takes 52 frames, none of them polled; ESC waits for the next pass.
  while (object.Zoom > 0) {
    Step(object.Zoom, -1);
    r.DrawTexturedCubeFrame();
  }
  // end
  display_.CopyTargetRange(0, 64);
}

// ESC can stop a pass in any phase, so the centre, build state, shadow mode and Zoom are set
// afresh before drawing.
void Show::Finale() {
  machine_.markChapter(kFinaleChapter);
  render3d::ObjectState& object = data_.Render.Object;
  object.CentreX = 160;
  data_.Render.Build.BuildState = 0;
  data_.Render.Raster.ShadowMode = 0;
  object.Zoom = 60;

  display_.FlashToWhite();
  display_.CopyBackgroundToDrawPage();
  display_.FlipPages();
  display_.CopyBackgroundToDrawPage();
  renderer_.DrawBuildCubeFrame();
  display_.FlashBack();

  for (int count = 126; count > 0; --count) {
    // True for 63 of the 126 counts: volume and Zoom each drop by 63, Zoom ending at -3, and the
    // target palette fades 63 steps.
    if (count % 2 == 1) {
      --data_.Music.MusicVolume;
      music_.FollowVolume();
      Step(object.Zoom, -1);
      display_.FadeTargetStep();
    }
    renderer_.DrawBuildCubeFrame();
  }
}

}  // namespace tar::show
