#include "host/cpu_presenter.h"

#include <algorithm>
#include <cstring>

namespace tar::host {

void SurfacePainter::toNative(const platform::Picture& picture, const SDL_PixelFormat& format) {
  const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
  native_.resize(count);
  const std::uint8_t* in = picture.rgb.data();
  const int rs = format.Rshift, gs = format.Gshift, bs = format.Bshift;
  const std::uint32_t alpha = format.Amask;
  for (std::size_t i = 0; i < count; ++i, in += 3) {
    native_[i] = std::uint32_t(in[0]) << rs | std::uint32_t(in[1]) << gs |
                 std::uint32_t(in[2]) << bs | alpha;
  }
}

void SurfacePainter::nearest(std::uint8_t* target, int pitch, const Rect& r, int rowBegin,
                             int rowEnd, int sourceW, int sourceH) {
  if (columnsFor_[0] != sourceW || columnsFor_[1] != r.width) {
    columns_.resize(r.width);
    for (int x = 0; x < r.width; ++x) {
      columns_[x] = static_cast<int>(static_cast<std::int64_t>(x) * sourceW / r.width);
    }
    columnsFor_[0] = sourceW;
    columnsFor_[1] = r.width;
  }
  int lastRow = -1;
  for (int y = rowBegin; y < rowEnd; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * pitch);
    const int row = static_cast<int>(static_cast<std::int64_t>(y) * sourceH / r.height);
    if (row == lastRow) {
      std::memcpy(out, reinterpret_cast<std::uint8_t*>(out) - pitch,
                  static_cast<std::size_t>(r.width) * 4);
      continue;
    }
    lastRow = row;
    const std::uint32_t* in = native_.data() + static_cast<std::size_t>(row) * sourceW;
    const int* column = columns_.data();
    for (int x = 0; x < r.width; ++x) out[x] = in[column[x]];
  }
}

bool SurfacePainter::paint(SDL_Surface* surface, const platform::Picture& picture,
                           SDL_Rect& changed) {
  if (surface->format->BytesPerPixel != 4) return SDL_SetError("the window is not 32-bit") == 0;
  const Size size{surface->w, surface->h};
  const Rect r =
      pictureRect(size, {picture.width, picture.height}, squarePixels_, picture.miscOutput);
  const bool clear =
      !placed_ || r != rect_ || size != surfaceSize_ || surface->format->format != surfaceFormat_;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  if (clear) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    placed_ = true;
    rect_ = r;
    surfaceSize_ = size;
    surfaceFormat_ = surface->format->format;
  }
  toNative(picture, *surface->format);
  // The monitor's 350-line size overfills the screen: the rows outside it
  // are not drawn.
  const int rowBegin = std::max(0, -r.y);
  const int rowEnd = std::min(r.height, size.height - r.y);
  auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                 static_cast<std::ptrdiff_t>(r.y) * surface->pitch + r.x * 4;
  if (r.width > 0 && rowEnd > rowBegin) {
    if (mode_ == ScaleMode::Nearest) {
      nearest(origin, surface->pitch, r, rowBegin, rowEnd, picture.width, picture.height);
    } else {
      if (!resampler_ || resampler_->sourceWidth() != picture.width ||
          resampler_->sourceHeight() != picture.height || resampler_->targetWidth() != r.width ||
          resampler_->targetHeight() != r.height) {
        resampler_ =
            std::make_unique<Resampler>(picture.width, picture.height, r.width, r.height, 4);
      }
      resampler_->runInto(reinterpret_cast<const std::uint8_t*>(native_.data()),
                          origin + static_cast<std::ptrdiff_t>(rowBegin) * surface->pitch,
                          static_cast<std::size_t>(surface->pitch), rowBegin, rowEnd);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (clear) {
    changed = {0, 0, size.width, size.height};
  } else {
    changed = {r.x, r.y + rowBegin, r.width, rowEnd - rowBegin};
  }
  return true;
}

bool CpuPresenter::prepare(const platform::Picture& picture) {
  if (!surface_) {
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return false;
    painter_.forget();
  }
  return painter_.paint(surface_, picture, changed_);
}

bool CpuPresenter::present() {
  if (!surface_) return SDL_SetError("nothing drawn") == 0;
  if (changed_.w <= 0 || changed_.h <= 0) return true;
  return SDL_UpdateWindowSurfaceRects(window_, &changed_, 1) == 0;
}

void CpuPresenter::invalidate() {
  surface_ = nullptr;
  painter_.forget();
}

std::string CpuPresenter::name() const {
  return mode_ == ScaleMode::Crisp ? "cpu, crisp" : "cpu, nearest";
}

}  // namespace tar::host
