// What the window draws of its own, beside the picture: the playback
// overlay (Tab) and the machine panels (`i`). The window's other members
// are in window.cpp.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "host/window.h"
#include "hostkit/playback.h"
#include "platform/machine.h"
#include "platform/machine_view.h"
#include "platform/refresh_rate.h"

namespace tar::host {

namespace {
// Samples of the panels' trace: about a refresh and a half.
constexpr std::size_t kTraceSamples = 1024;
}  // namespace

// With Shift, Ctrl, Alt or GUI held the key is refused here, so pollEvents() offers it to
// playbackKey() and then to the program.
bool Window::hostDrawKey(SDL_Keycode sym, Uint16 mod, platform::Machine* machine) {
  if (mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return false;
  switch (sym) {
    case SDLK_TAB:
      overlayShowing_.toggle(steering_ && steering_->paused(), monotonicNs());
      if (machine) updateOverlay(*machine);
      return true;
    case SDLK_i:
      if (panels_) {
        panels_.reset();
        return true;
      }
      panels_ = PanelWindow::open(window_.get(), machine && machine->view().textMode);
      if (!panels_) {
        std::cerr << "tarmelin: the machine panels' window cannot be opened (" << SDL_GetError()
                  << ")\n";
      } else if (machine) {
        showPanels(*machine);
      }
      // The key counts as the host's even when the panels could not be opened; otherwise the
      // program would receive it.
      return true;
    default:
      return false;
  }
}

// Leaves the chapter list and the end refresh unset: updateOverlay() fills them in, as they need
// the steering's look ahead.
PlaybackFacts Window::playbackFacts() const {
  const PlaybackState state = playbackState();
  PlaybackFacts f;
  f.refresh = state.refresh;
  f.flip = state.flip;
  f.timeNs = state.timeNs;
  // The shift is a power of two: 2 gives 4.0, 0 gives 1.0, -1 gives 0.5.
  f.speed = std::ldexp(1.0, state.speedShift);
  f.paused = state.paused;
  f.chapter = state.chapter;
  return f;
}

// Has to run before prepare(), which reads redraw_ and clears it: a changed overlay is then drawn
// even over an unchanged picture.
void Window::updateOverlay(platform::Machine& machine) {
  const std::int64_t wall = monotonicNs();
  if (!overlayShowing_.shown(steering_ && steering_->paused(), wall)) {
    // Only the change from shown to hidden asks for a redraw; a hidden overlay costs nothing at
    // later refreshes.
    if (overlay_) {
      overlay_.reset();
      presenter_->setOverlay(nullptr);
      redraw_ = true;
    }
    return;
  }
  PlaybackFacts facts = playbackFacts();
  if (steering_) {
    // The same chapters the step to the next one finds: one pre-run serves both.
    hostkit::RunChapters& ahead = steering_->chaptersAhead();
    ahead.update(steering_->playback());
    facts.chapters = ahead.chapters();
    facts.endRefresh = ahead.endRefresh(facts.refresh);
  } else {
    facts.endRefresh = std::max<std::uint64_t>(facts.refresh, 1);
  }
  // Over the bottom of the picture as the presenter places it.
  int outW = 0, outH = 0;
  SDL_GetWindowSizeInPixels(window_.get(), &outW, &outH);
  // Until a first picture has been prepared, shown_ has no size, and the graphics mode's stands
  // in.
  const int pictureW = shown_.width > 0 ? shown_.width : platform::kGraphicsWidth;
  const int pictureH = shown_.height > 0 ? shown_.height : platform::kGraphicsHeight;
  const hostkit::Rect r = pictureRect({outW, outH}, {pictureW, pictureH}, options_.squarePixels,
                                      machine.vga().miscOutput());
  // Clipped to the window: a picture at x -20, 700 wide, in a window 640 wide gives left 0 and
  // right 640.
  const int left = std::max(r.x, 0), right = std::min(r.x + r.width, outW);
  if (right - left < 16) return;
  // Equal facts are not enough: a resize can move the picture's bottom edge while the width stays,
  // so the place is compared too.
  if (overlay_ && facts == overlayFacts_ && overlay_->image.width == right - left) {
    const int bottom = std::min(r.y + r.height, outH);
    if (overlay_->x == left && overlay_->y == std::max(0, bottom - overlay_->image.height)) return;
  }
  // A new image each time, since the presenter shares the one it was handed and may draw on its
  // own thread.
  auto image = std::make_shared<OverlayImage>();
  image->image = drawOverlay(facts, HostText(machine.vga().font()), right - left);
  const int bottom = std::min(r.y + r.height, outH);
  image->x = left;
  image->y = std::max(0, bottom - image->image.height);
  overlay_ = std::move(image);
  overlayFacts_ = std::move(facts);
  presenter_->setOverlay(overlay_);
  redraw_ = true;
}

// Needs panels_ set on entry, and may leave it null. The view, facts and samples are locals that
// `in` refers to, so they must live until show() returns.
void Window::showPanels(platform::Machine& machine) {
  const platform::MachineView view = machine.view();
  ShowFacts facts = showFacts_ ? showFacts_() : ShowFacts{};
  if (facts.chapter.empty()) facts.chapter = playbackState().chapter;
  const std::vector<std::int16_t> samples =
      sampleTrace_ ? sampleTrace_->last(kTraceSamples) : std::vector<std::int16_t>{};
  PanelInputs in;
  in.machine = &view;
  in.show = &facts;
  in.picture = &shown_;
  in.pictureRefresh = shownRefresh_;
  in.samples = samples;
  in.soundOutput = sampleTrace_ != nullptr;
  if (!panels_->show(in, HostText(machine.vga().font()))) {
    std::cerr << "tarmelin: drawing the machine panels failed (" << SDL_GetError()
              << "); they are closed\n";
    panels_.reset();
  }
}

}  // namespace tar::host
