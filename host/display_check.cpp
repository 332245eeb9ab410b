#include "host/display_check.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_failure.h"

namespace tar::host {

namespace {

// SDL's video subsystem for as long as it is held.
class VideoSubsystem {
 public:
  VideoSubsystem() : started_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
  ~VideoSubsystem() {
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  VideoSubsystem(const VideoSubsystem&) = delete;
  VideoSubsystem& operator=(const VideoSubsystem&) = delete;
  bool started() const { return started_; }

 private:
  bool started_;
};

bool showsNothing(const char* driver) {
  return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

void requireDisplay() {
  // With no display server named, only the console's KMS can show a
  // window; SDL is not sent looking for a Wayland socket that is not there
  // (whose library then complains on stderr).
  const bool noServerNamed = !set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
  if (noServerNamed) SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
  const VideoSubsystem video;
  if (!video.started()) {
    const std::string why =
        noServerNamed ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : SDL_GetError();
    noDisplay(why);
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && showsNothing(driver) && !(asked && std::strstr(asked, driver))) {
    // SDL falls back to a driver that shows nothing when the display named
    // cannot be opened: that display is the one to blame.
    std::vector<std::string> named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      if (set(variable))
        named.push_back(std::string(variable) + " names (\"" + std::getenv(variable) + "\")");
    }
    if (named.empty()) {
      noDisplay(std::string("SDL finds only its ") + driver + " driver, which shows nothing");
    }
    noDisplay(named.size() == 1 ? "the display " + named[0] + " cannot be opened"
                                : "neither the display " + named[0] + " nor the one " + named[1] +
                                      " can be opened");
  }
}

void noWindow(const std::string& why) {
  throw HostFailure(why +
                    "; to run without one use --headless (with --keys, --stop-after-flips, "
                    "--dump-flips, --screenshot) or --record FILE");
}

void noDisplay(const std::string& why) { noWindow("no display to open a window on (" + why + ")"); }

}  // namespace tar::host
