#include "host/presenter.h"

#include <algorithm>
#include <cmath>

#include "host/scaler.h"

namespace tar::host {

Rect pictureRect(Size output, Size picture, bool squarePixels, std::uint8_t miscOutput) {
  Rect r = squarePixels ? fitRect(output, picture.width, picture.height) : fitRect(output, 4, 3);
  const int height = static_cast<int>(std::lround(r.height * monitorHeightFactor(miscOutput)));
  r.y += (r.height - height) / 2;
  r.height = height;
  return r;
}

Presenter::Presenter(SDL_Renderer* renderer, ScaleMode mode, bool squarePixels)
    : renderer_(renderer), mode_(mode), squarePixels_(squarePixels) {}

Presenter::~Presenter() {
  if (texture_) SDL_DestroyTexture(texture_);
}

bool Presenter::ensureTexture(int width, int height) {
  if (texture_ && textureW_ == width && textureH_ == height) return true;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width,
                               height);
  if (!texture_) return false;
  SDL_SetTextureScaleMode(texture_,
                          mode_ == ScaleMode::Crisp ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  textureW_ = width;
  textureH_ = height;
  return true;
}

bool Presenter::draw(const platform::Picture& picture) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return false;
  const Rect r =
      pictureRect({w, h}, {picture.width, picture.height}, squarePixels_, picture.miscOutput);

  const std::uint8_t* pixels = picture.rgb.data();
  int texW = picture.width, texH = picture.height;
  if (mode_ == ScaleMode::Crisp) {
    // Whole-pixel enlargement to at least the size on screen; the renderer's
    // linear filter takes it the rest of the way.
    const int kx = std::min(prescaleFactor(picture.width, r.width), 8);
    const int ky = std::min(prescaleFactor(picture.height, r.height), 8);
    if (kx > 1 || ky > 1) {
      prescale(picture.rgb.data(), picture.width, picture.height, kx, ky, enlarged_);
      pixels = enlarged_.rgb.data();
      texW = enlarged_.width;
      texH = enlarged_.height;
    }
  }
  if (!ensureTexture(texW, texH)) return false;
  if (SDL_UpdateTexture(texture_, nullptr, pixels, texW * 3) != 0) return false;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (SDL_RenderClear(renderer_) != 0) return false;
  const SDL_Rect dst{r.x, r.y, r.width, r.height};
  if (SDL_RenderCopy(renderer_, texture_, nullptr, &dst) != 0) return false;
  SDL_RenderPresent(renderer_);
  return true;
}

}  // namespace tar::host
