/*
 * Asks the GL driver for its renderer's name through a hidden window, and judges from such a name
 * whether the CPU does the drawing.
 */
#include "host/gl_probe.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "host/sdl_handles.h"
#include "platform/lower_case.h"

namespace tar::host {

std::optional<std::string> glRendererName() {
  const SdlWindowPtr window(SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                             1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN));
  if (!window) return std::nullopt;
  // Made current on the window; gone before the window is.
  const SdlGlContextPtr context(SDL_GL_CreateContext(window.get()));
  if (!context) return std::nullopt;
  constexpr unsigned kGlRenderer = 0x1F01;
  using GetString = const unsigned char* (*)(unsigned);
  // Looked up at run time, which needs the context made above to be current.
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return std::nullopt;
  const unsigned char* text = getString(kGlRenderer);
  if (!text) return std::nullopt;
  // Copied, because the driver's string may not outlive the context, which ends on return.
  return std::string(reinterpret_cast<const char*>(text));
}

bool isSoftwareRenderer(std::string_view name) {
  const std::string lower = platform::lowerCase(name);
  // Words here must be lower case to match. They are sought anywhere in the name, since drivers
  // add details, as in "llvmpipe (LLVM ...)".
  constexpr std::array kSoftware = {"llvmpipe",    "softpipe",       "software rasterizer",
                                    "swrast",      "lavapipe",       "swiftshader",
                                    "gdi generic", "microsoft basic"};
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](const char* word) { return lower.find(word) != std::string::npos; });
}

}  // namespace tar::host
