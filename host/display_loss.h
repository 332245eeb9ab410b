// A display lost while the window is open (its X server ended, or the
// connection to it broke) noticed, so that the run ends with its files
// finished: left to itself, Xlib answers a broken connection by ending the
// process on the spot.
#pragma once

#include <SDL.h>

#include <atomic>

namespace tar::host {

class DisplayLoss {
 public:
  // Watches the display `window` is on, when it is an X display.
  explicit DisplayLoss(SDL_Window* window);
  ~DisplayLoss();  // Xlib's own answer again
  DisplayLoss(const DisplayLoss&) = delete;
  DisplayLoss& operator=(const DisplayLoss&) = delete;

  // True once the display has gone (set on whichever thread found it).
  bool lost() const { return lost_.load(); }

 private:
  using ExitHandler = void (*)(void* display, void* data);
  using SetExitHandler = void (*)(void* display, ExitHandler handler, void* data);
  using ErrorHandler = int (*)(void* display);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler handler);
  SetExitHandler set_ = nullptr;
  SetErrorHandler setError_ = nullptr;
  ErrorHandler previous_ = nullptr;
  void* display_ = nullptr;
  std::atomic<bool> lost_{false};
};

}  // namespace tar::host
