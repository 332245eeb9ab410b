// SDL's windows, renderers, textures and GL contexts, each owned: destroyed
// once by its owner, never by hand.
#pragma once

#include <SDL.h>

#include <memory>
#include <type_traits>

namespace tar::host {

struct SdlWindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SdlRendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct SdlTextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SdlGlContextDeleter {
  void operator()(SDL_GLContext c) const { SDL_GL_DeleteContext(c); }
};
using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlRendererPtr = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using SdlTexturePtr = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;
// SDL_GLContext is a bare pointer to what the GL driver keeps.
using SdlGlContextPtr = std::unique_ptr<std::remove_pointer_t<SDL_GLContext>, SdlGlContextDeleter>;

}  // namespace tar::host
