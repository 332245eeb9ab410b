/*
 * Draws pictures and an overlay into the window with SDL textures. prepare() uploads the picture,
 * in Crisp mode enlarges it when that helps, clears the window, copies the picture into its
 * rectangle and blends the overlay on top. present() then shows the result, so it belongs after a
 * prepare() that gave true. Textures are kept between calls and made again only when the size they
 * need changes.
 */
#include "host/gpu_presenter.h"

#include <algorithm>

#include "host/scaler.h"

namespace tar::host {
namespace {

// The renderer's own 32-bit format when it names one, else ARGB8888 (which
// every SDL renderer takes).
std::uint32_t textureFormat(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
      const Uint32 f = info.texture_formats[i];
      // Takes the first format with four bytes a pixel and no alpha, since the picture is opaque;
      // FourCC codes (YUV layouts) are passed over.
      if (!SDL_ISPIXELFORMAT_FOURCC(f) && SDL_BYTESPERPIXEL(f) == 4 && !SDL_ISPIXELFORMAT_ALPHA(f))
        return f;
    }
  }
  return SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

GpuPresenter::GpuPresenter(SDL_Renderer* renderer, ScaleMode mode, bool squarePixels)
    : renderer_(renderer),
      mode_(mode),
      squarePixels_(squarePixels),
      targets_(SDL_RenderTargetSupported(renderer) == SDL_TRUE),
      format_(textureFormat(renderer)) {}

bool GpuPresenter::fill(const platform::Picture& picture) {
  if (!native_ || nativeW_ != picture.width || nativeH_ != picture.height) {
    // The old texture goes before the new one is made, so both are never held at once. If creation
    // fails, native_ stays null and the next call tries again.
    native_.reset();
    nativeW_ = nativeH_ = 0;
    native_.reset(SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                    picture.height));
    if (!native_) return false;
    nativeW_ = picture.width;
    nativeH_ = picture.height;
    SDL_SetTextureScaleMode(native_.get(), SDL_ScaleModeNearest);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(native_.get(), nullptr, &pixels, &pitch) != 0) return false;
  // The source rows are packed, while the texture's rows are `pitch` bytes apart, which may be
  // more than width * 4. The status is kept rather than returned here, so that the texture is
  // unlocked on failure too.
  const int status =
      SDL_ConvertPixels(picture.width, picture.height, SDL_PIXELFORMAT_RGB24, picture.rgb.data(),
                        picture.width * 3, format_, pixels, pitch);
  SDL_UnlockTexture(native_.get());
  return status == 0;
}

bool GpuPresenter::enlarge(int kx, int ky) {
  const int w = nativeW_ * kx, h = nativeH_ * ky;
  if (!enlarged_ || enlargedW_ != w || enlargedH_ != h) {
    enlarged_.reset();
    enlargedW_ = enlargedH_ = 0;
    enlarged_.reset(SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_TARGET, w, h));
    if (!enlarged_) return false;
    enlargedW_ = w;
    enlargedH_ = h;
    SDL_SetTextureScaleMode(enlarged_.get(), SDL_ScaleModeLinear);
  }
  if (SDL_SetRenderTarget(renderer_, enlarged_.get()) != 0) return false;
  const bool copied = SDL_RenderCopy(renderer_, native_.get(), nullptr, nullptr) == 0;
  // The window becomes the target again even when the copy failed; otherwise later drawing would
  // land in the texture.
  return SDL_SetRenderTarget(renderer_, nullptr) == 0 && copied;
}

bool GpuPresenter::prepare(const platform::Picture& picture) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return false;
  const hostkit::Rect r =
      pictureRect({w, h}, {picture.width, picture.height}, squarePixels_, picture.miscOutput);
  if (!fill(picture)) return false;
  SDL_Texture* shown = native_.get();
  if (mode_ == ScaleMode::Crisp) {
    // Whole-pixel enlargement to at least the size on screen; the linear
    // filter takes it the rest of the way.
    const int kx = std::min(prescaleFactor(picture.width, r.width), 8);
    const int ky = std::min(prescaleFactor(picture.height, r.height), 8);
    if (targets_ && (kx > 1 || ky > 1)) {
      // An earlier call may have left the linear filter on, when the window was too small to
      // enlarge for; it would blur this step.
      SDL_SetTextureScaleMode(native_.get(), SDL_ScaleModeNearest);
      if (!enlarge(kx, ky)) return false;
      shown = enlarged_.get();
    } else {
      // Nothing to enlarge (or no render targets): the linear filter alone.
      SDL_SetTextureScaleMode(native_.get(), SDL_ScaleModeLinear);
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (SDL_RenderClear(renderer_) != 0) return false;
  const SDL_Rect dst{r.x, r.y, r.width, r.height};
  return SDL_RenderCopy(renderer_, shown, nullptr, &dst) == 0 && drawOverlay();
}

bool GpuPresenter::drawOverlay() {
  if (!overlay_) return true;
  const Canvas& image = overlay_->image;
  if (!overlayTexture_ || overlayW_ != image.width || overlayH_ != image.height) {
    overlayTexture_.reset();
    // A new texture holds no pixels yet, so forgetting the last upload forces one below.
    uploaded_.reset();
    overlayW_ = overlayH_ = 0;
    overlayTexture_.reset(SDL_CreateTexture(
        renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, image.width, image.height));
    if (!overlayTexture_) return false;
    overlayW_ = image.width;
    overlayH_ = image.height;
    SDL_SetTextureBlendMode(overlayTexture_.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(overlayTexture_.get(), SDL_ScaleModeNearest);
  }
  // Compares pointers, not pixels: a changed overlay has to come as a new object, or the old one
  // stays on screen. uploaded_ is set only after a successful upload, so a failed one is repeated.
  if (uploaded_ != overlay_) {
    if (SDL_UpdateTexture(overlayTexture_.get(), nullptr, image.rgba.data(), image.width * 4) != 0)
      return false;
    uploaded_ = overlay_;
  }
  const SDL_Rect dst{overlay_->x, overlay_->y, image.width, image.height};
  return SDL_RenderCopy(renderer_, overlayTexture_.get(), nullptr, &dst) == 0;
}

bool GpuPresenter::present() {
  SDL_RenderPresent(renderer_);
  return true;
}

std::string GpuPresenter::name() const {
  return mode_ == ScaleMode::Crisp ? "gpu, crisp" : "gpu, nearest";
}

}  // namespace tar::host
