// The machine panels' own window, beside the picture's: drawn on the CPU
// into its window surface (never through GL, whichever way the picture's
// window draws), and of those parts only what changed since the last draw
// is sent to the display.
//
// A window of their own rather than a larger picture window: the picture's
// window, its presenter (on the CPU, through the GPU, or on a thread of its
// own at the display's rate) and its fullscreen stay exactly as they are,
// the panels cost the picture's pacing nothing but their own drawing, and
// they can stand on another screen.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/canvas.h"
#include "host/panels.h"
#include "host/sdl_handles.h"

namespace tar::host {

class PanelWindow {
 public:
  static constexpr const char* kTitle = "Tarmelion: machine panels";

  // Opens it beside `beside` (to its right where the screen has room).
  // Null, with SDL_GetError(), when it cannot be had.
  static std::unique_ptr<PanelWindow> open(SDL_Window* beside, bool textMode);

  std::uint32_t id() const { return id_; }
  // An event of this window (its id): the pointer moving over the palette,
  // an expose. True when it asks to be closed.
  bool handle(const SDL_Event& event);
  // Whether something asks for a draw though the machine has not moved
  // (the pointer, an expose).
  bool stale() const { return stale_; }
  // Draws the panels (`in.pointed` is this window's own) and shows what
  // changed. False, with SDL_GetError(), when that failed.
  bool show(PanelInputs in, const HostText& text);
  // The display is lost: the window is left to the end of the process
  // (taking it down would wait for an answer that cannot come).
  void abandon() { static_cast<void>(window_.release()); }

 private:
  explicit PanelWindow(SdlWindowPtr window, bool textMode);
  void changedBands(std::vector<SDL_Rect>& out) const;

  SdlWindowPtr window_;
  std::uint32_t id_ = 0;
  PanelLayout layout_;
  Canvas canvas_, shown_;  // drawn now, and as last sent to the display
  std::optional<int> pointed_;
  bool stale_ = true;
  bool whole_ = true;  // send all of it (first draw, expose, new size)
};

}  // namespace tar::host
