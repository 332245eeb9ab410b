// The GL question on Windows: asked in this process (there is no fork), so
// the probe has no child and its answer is there at once.
#include "host/gl_probe.h"

#include <SDL.h>

namespace tar::host {

GlProbe::GlProbe() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) answer_ = glRendererName();
}

GlProbe::~GlProbe() { reap(true); }

void GlProbe::reap(bool) { pipe_.reset(); }

std::optional<std::string> GlProbe::answer(int) { return answer_; }

}  // namespace tar::host
