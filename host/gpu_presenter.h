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

namespace tar::host {

class GpuPresenter : public Presenter {
 public:
  // `renderer` is not owned.
  GpuPresenter(SDL_Renderer* renderer, ScaleMode mode, bool squarePixels);
  ~GpuPresenter() override;
  GpuPresenter(const GpuPresenter&) = delete;
  GpuPresenter& operator=(const GpuPresenter&) = delete;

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
  bool targets_;                   // whether the renderer can draw into textures
  std::uint32_t format_;           // the textures' pixel format
  SDL_Texture* native_ = nullptr;  // the picture at its own size
  int nativeW_ = 0, nativeH_ = 0;
  SDL_Texture* enlarged_ = nullptr;  // crisp: the picture enlarged by whole pixels
  int enlargedW_ = 0, enlargedH_ = 0;
};

}  // namespace tar::host
