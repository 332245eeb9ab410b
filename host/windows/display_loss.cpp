#include "host/display_loss.h"

namespace tar::host {

// A window on Windows has no connection to lose: the system's display goes
// only with the session, which ends the program by its own means.
DisplayLoss::DisplayLoss(SDL_Window*) {}

DisplayLoss::~DisplayLoss() = default;

}  // namespace tar::host
