#include "host/gl_probe.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "platform/lower_case.h"

namespace tar::host {

std::optional<std::string> glRendererName() {
  SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return std::nullopt;
  std::optional<std::string> name;
  if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString) {
      if (const unsigned char* text = getString(kGlRenderer))
        name = reinterpret_cast<const char*>(text);
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
  return name;
}

bool isSoftwareRenderer(std::string_view name) {
  const std::string lower = platform::lowerCase(name);
  constexpr std::array kSoftware = {"llvmpipe",    "softpipe",       "software rasterizer",
                                    "swrast",      "lavapipe",       "swiftshader",
                                    "gdi generic", "microsoft basic"};
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](const char* word) { return lower.find(word) != std::string::npos; });
}

}  // namespace tar::host
