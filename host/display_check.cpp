#include "host/display_check.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_failure.h"

namespace tar::host {

namespace {

bool showsNothing(const char* driver) {
  return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

void startVideo() {
  // With no display server named, only the console's KMS can show a
  // window; SDL is not sent looking for a Wayland socket that is not there
  // (whose library then complains on stderr).
  const bool noServerNamed = displayServerExpected() && !set("SDL_VIDEODRIVER") &&
                             !set("DISPLAY") && !set("WAYLAND_DISPLAY");
  if (noServerNamed) SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // A display that answered a moment ago may refuse one connection on a
  // loaded machine, and SDL then falls back to a driver that shows nothing:
  // the show would play on in a window nobody sees. A few tries, then the
  // display is the one to blame.
  constexpr int kTries = 4;
  for (int attempt = 1;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      const std::string why =
          noServerNamed ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : SDL_GetError();
      noDisplay(why);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !showsNothing(driver) || (asked && std::strstr(asked, driver))) return;
    const std::string fallback = driver;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (attempt < kTries) {
      SDL_Delay(250);
      continue;
    }
    std::vector<std::string> named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      if (set(variable))
        named.push_back(std::string(variable) + " names (\"" + std::getenv(variable) + "\")");
    }
    if (named.empty()) {
      noDisplay("SDL finds only its " + fallback + " driver, which shows nothing");
    }
    noDisplay(named.size() == 1 ? "the display " + named[0] + " cannot be opened"
                                : "neither the display " + named[0] + " nor the one " + named[1] +
                                      " can be opened");
  }
}

void requireDisplay() {
  startVideo();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void noWindow(const std::string& why) {
  throw HostFailure(why +
                    "; to run without one use --headless (with --keys, --stop-after-flips, "
                    "--dump-flips, --screenshot) or --record FILE");
}

void noDisplay(const std::string& why) { noWindow("no display to open a window on (" + why + ")"); }

}  // namespace tar::host
