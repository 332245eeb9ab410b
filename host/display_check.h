// Whether a window can be shown at all, asked before anything starts.
#pragma once

#include <string>

namespace tar::host {

// Returns when SDL's video starts on a display (X11, Wayland, the console's
// KMS); else throws HostFailure with the one line to tell the user. SDL
// falls back to drivers that show nothing (offscreen, dummy) when there is
// no display: those count only when SDL_VIDEODRIVER names them.
void requireDisplay();
// The same, but SDL's video stays started for the caller (who quits it with
// SDL_QuitSubSystem(SDL_INIT_VIDEO)).
void startVideo();

// Whether windows are shown through a display server named by DISPLAY or
// WAYLAND_DISPLAY (POSIX systems); not on Windows, whose display is the
// system's own.
bool displayServerExpected();

// Throws HostFailure: no window can be had for the reason `why`, and how to
// run without one.
[[noreturn]] void noWindow(const std::string& why);
// Likewise when the reason is that there is no display, as `why` tells.
[[noreturn]] void noDisplay(const std::string& why);

}  // namespace tar::host
