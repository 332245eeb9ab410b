#include "host/display_loss.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace tar::host {

namespace {

void noteLoss(void*, void* data) { static_cast<std::atomic<bool>*>(data)->store(true); }

// Xlib's own handler for a broken connection ends the process itself; this
// one leaves that to the exit handler.
int sayNothing(void*) { return 0; }

}  // namespace

DisplayLoss::DisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // Xlib (1.7 and later) calls this in place of exit() once the connection
  // is broken, and then fails every call on it. It is looked up in the copy
  // SDL has loaded, so that this program does not link Xlib itself.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  set_ = reinterpret_cast<SetExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  setError_ = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  dlclose(xlib);  // SDL still holds it
  if (!set_ || !setError_) {
    set_ = nullptr;
    return;
  }
  previous_ = setError_(&sayNothing);
  display_ = info.info.x11.display;
  set_(display_, &noteLoss, &lost_);
}

DisplayLoss::~DisplayLoss() {
  if (!set_) return;
  set_(display_, nullptr, nullptr);
  setError_(previous_);
}

}  // namespace tar::host
