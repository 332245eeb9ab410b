// The window drawn through the GPU with an SDL renderer: a streaming texture
// at the picture's own size (320x200 or 720x400), filled through
// SDL_LockTexture, so that a quarter of a megabyte crosses to the GPU per
// picture. Crisp is done there: nearest into a render target a whole number
// of times the picture's size, then linear into the window.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/image.h"
#include "host/options.h"
#include "host/presenter.h"
#include "host/sdl_handles.h"

namespace tar::host {

class GpuPresenter : public Presenter {
 public:
  // `renderer` is not owned, and outlives this (and its textures).
  GpuPresenter(SDL_Renderer* renderer, ScaleMode mode, bool squarePixels);

  bool prepare(const platform::Picture& picture) override;
  bool present() override;
  void invalidate() override {}
  std::string name() const override;

 private:
  bool fill(const platform::Picture& picture);
  bool enlarge(int kx, int ky);

  SDL_Renderer* renderer_;
  ScaleMode mode_;
  bool squarePixels_;
  bool targets_;          // whether the renderer can draw into textures
  std::uint32_t format_;  // the textures' pixel format
  SdlTexturePtr native_;  // the picture at its own size
  int nativeW_ = 0, nativeH_ = 0;
  SdlTexturePtr enlarged_;  // crisp: the picture enlarged by whole pixels
  int enlargedW_ = 0, enlargedH_ = 0;
  bool drawOverlay();
  SdlTexturePtr overlayTexture_;  // the overlay, blended over the picture
  int overlayW_ = 0, overlayH_ = 0;
  std::shared_ptr<const OverlayImage> uploaded_;  // the overlay the texture holds
};

}  // namespace tar::host
