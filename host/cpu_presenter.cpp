/*
 * Scales pictures into the window surface on the CPU and sends only the changed rectangles to the
 * display. A paint compares the picture with the one before, converts the changed source
 * rectangles to the surface's pixel format, scales them and reports the target rectangles. This
 * relies on the surface still holding the last paint, so prepare puts back the pixels under the
 * overlay, then paints, then blends the overlay again. Whenever that content is in doubt, forget()
 * makes the next paint draw everything.
 */
#include "host/cpu_presenter.h"

#include <algorithm>
#include <cstring>

namespace tar::host {

namespace {

// Changed rows this close together are drawn as one band: fewer rectangles
// to send, for a few unchanged rows drawn again.
constexpr int kBandGapRows = 4;

hostkit::Rect intersection(const hostkit::Rect& a, const hostkit::Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width);
  const int y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void SurfacePainter::findChanges(const platform::Picture& picture, bool all) {
  changes_.clear();
  // With a new picture size painted_ has other dimensions, so this must return before the rows are
  // compared.
  if (all) {
    changes_.push_back({0, 0, picture.width, picture.height});
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
  // The band being gathered: rows [top, end), columns [left, right).
  int top = -1, end = 0, left = 0, right = 0;
  auto close = [&] {
    if (top >= 0) changes_.push_back({left, top, right - left, end - top});
    top = -1;
  };
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* now = picture.rgb.data() + static_cast<std::size_t>(y) * rowBytes;
    const std::uint8_t* before = painted_.rgb.data() + static_cast<std::size_t>(y) * rowBytes;
    if (std::memcmp(now, before, rowBytes) == 0) continue;
    // Both scans stop without a bounds test because memcmp has just found a differing byte. They
    // count bytes, three to a pixel: if only byte 7 differs, x0 is 2 and x1 is 3.
    std::size_t first = 0, last = rowBytes - 1;
    while (now[first] == before[first]) ++first;
    while (now[last] == before[last]) --last;
    const int x0 = static_cast<int>(first / 3), x1 = static_cast<int>(last / 3) + 1;
    // `end` is one past the last changed row. After a change in row 10 it is 11, so a change in
    // row 14 (gap 3) joins the band and one in row 15 (gap 4) starts a new band.
    if (top >= 0 && y - end < kBandGapRows) {
      left = std::min(left, x0);
      right = std::max(right, x1);
    } else {
      close();
      top = y;
      left = x0;
      right = x1;
    }
    end = y + 1;
  }
  close();
}

void SurfacePainter::toNative(const platform::Picture& picture, const SDL_PixelFormat& format,
                              const hostkit::Rect& area) {
  // At an unchanged size this keeps the pixels outside `area`, which the scalers may still read. A
  // new picture size or surface format comes with `all`, so old and new layouts never mix.
  native_.resize(static_cast<std::size_t>(picture.width) * picture.height);
  const int rs = format.Rshift, gs = format.Gshift, bs = format.Bshift;
  const std::uint32_t alpha = format.Amask;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const std::size_t begin = static_cast<std::size_t>(y) * picture.width + area.x;
    const std::uint8_t* in = picture.rgb.data() + begin * 3;
    std::uint32_t* out = native_.data() + begin;
    for (int x = 0; x < area.width; ++x, in += 3) {
      out[x] = std::uint32_t(in[0]) << rs | std::uint32_t(in[1]) << gs |
               std::uint32_t(in[2]) << bs | alpha;
    }
  }
}

void SurfacePainter::makeColumns(int sourceW, int targetW) {
  // The table depends on the two widths alone and is kept until one of them changes.
  if (columnsFor_[0] == sourceW && columnsFor_[1] == targetW) return;
  columns_.resize(targetW);
  for (int x = 0; x < targetW; ++x) {
    columns_[x] = static_cast<int>(static_cast<std::int64_t>(x) * sourceW / targetW);
  }
  columnsFor_[0] = sourceW;
  columnsFor_[1] = targetW;
}

hostkit::Rect SurfacePainter::nearestReach(const hostkit::Rect& source, int sourceH,
                                           int targetH) const {
  // Target row y shows source row y * sourceH / targetH: the first row to
  // show source row s is the ceiling of s * targetH / sourceH.
  auto firstRow = [&](int s) {
    return static_cast<int>((static_cast<std::int64_t>(s) * targetH + sourceH - 1) / sourceH);
  };
  // columns_ never decreases, so a binary search finds the span; makeColumns must have run for
  // these widths. From 320 to 640 columns, source columns 10 and 11 give target columns 20 up to,
  // but not including, 24.
  const auto left = std::lower_bound(columns_.begin(), columns_.end(), source.x);
  const auto right = std::lower_bound(left, columns_.end(), source.x + source.width);
  const int top = firstRow(source.y), bottom = firstRow(source.y + source.height);
  return {static_cast<int>(left - columns_.begin()), top, static_cast<int>(right - left),
          bottom - top};
}

void SurfacePainter::nearest(std::uint8_t* origin, int pitch, const hostkit::Rect& area,
                             int sourceW, int sourceH, int targetH) {
  int lastRow = -1;
  const std::size_t length = static_cast<std::size_t>(area.width) * 4;
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::uint8_t* at = origin + static_cast<std::ptrdiff_t>(y) * pitch + area.x * 4;
    const int row = static_cast<int>(static_cast<std::int64_t>(y) * sourceH / targetH);
    // When enlarging, several target rows show the same source row, and copying the row above
    // saves the lookups. lastRow starts at -1, so the first row of `area` is worked out in full
    // and the copy never reads a row this call has not written.
    if (row == lastRow) {
      std::memcpy(at, at - pitch, length);
      continue;
    }
    lastRow = row;
    auto* out = reinterpret_cast<std::uint32_t*>(at);
    const std::uint32_t* in = native_.data() + static_cast<std::size_t>(row) * sourceW;
    const int* column = columns_.data() + area.x;
    for (int x = 0; x < area.width; ++x) out[x] = in[column[x]];
  }
}

bool SurfacePainter::paint(SDL_Surface* surface, const platform::Picture& picture,
                           std::vector<SDL_Rect>& changed) {
  changed.clear();
  // SDL_SetError returns -1, so the comparison sets the message and yields false in one
  // expression.
  if (surface->format->BytesPerPixel != 4) return SDL_SetError("the window is not 32-bit") == 0;
  const hostkit::Size size{surface->w, surface->h};
  const hostkit::Rect r =
      pictureRect(size, {picture.width, picture.height}, squarePixels_, picture.miscOutput);
  const bool clear =
      !placed_ || r != rect_ || size != surfaceSize_ || surface->format->format != surfaceFormat_;
  bool all = clear || painted_.width != picture.width || painted_.height != picture.height;
  // A new resampler has seen no rows of this picture, so every source row has to go through it,
  // not just the changed ones.
  if (mode_ == ScaleMode::Crisp &&
      (!resampler_ || resampler_->sourceWidth() != picture.width ||
       resampler_->sourceHeight() != picture.height || resampler_->targetWidth() != r.width ||
       resampler_->targetHeight() != r.height)) {
    resampler_ = std::make_unique<Resampler>(picture.width, picture.height, r.width, r.height, 4);
    all = true;
  }
  findChanges(picture, all);
  if (changes_.empty()) return true;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    forget();  // nothing drawn: the next paint draws all
    return false;
  }
  // The fill also wipes the old picture, which is fine because `clear` implies `all` and
  // everything is drawn again below.
  if (clear) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    placed_ = true;
    rect_ = r;
    surfaceSize_ = size;
    surfaceFormat_ = surface->format->format;
  }
  for (const hostkit::Rect& c : changes_) toNative(picture, *surface->format, c);
  // The monitor's 350-line size overfills the screen: the rows outside it
  // are not drawn.
  const int rowBegin = std::max(0, -r.y);
  // With r.y = -20, r.height = 520 and a surface 480 high, rowBegin is 20 and rowEnd is 500: 480
  // rows are drawn, the first of them on surface row 0.
  const int rowEnd = std::min(r.height, size.height - r.y);
  const hostkit::Rect shown{0, rowBegin, r.width, rowEnd - rowBegin};
  auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                 static_cast<std::ptrdiff_t>(r.y) * surface->pitch + r.x * 4;
  if (r.width > 0 && rowEnd > rowBegin) {
    const auto* native = reinterpret_cast<const std::uint8_t*>(native_.data());
    if (mode_ == ScaleMode::Nearest) {
      makeColumns(picture.width, r.width);
    } else {
      // Every changed row across first: the rows drawn down read their
      // neighbours too.
      for (const hostkit::Rect& c : changes_) resampler_->acrossChanged(native, c);
    }
    for (const hostkit::Rect& c : changes_) {
      const hostkit::Rect t =
          intersection(mode_ == ScaleMode::Nearest ? nearestReach(c, picture.height, r.height)
                                                   : resampler_->reach(c),
                       shown);
      // A change can reach no visible pixel, either because its rows lie outside the screen or
      // because shrinking skips its source rows or columns.
      if (t.width <= 0) continue;
      if (mode_ == ScaleMode::Nearest) {
        nearest(origin, surface->pitch, t, picture.width, picture.height, r.height);
      } else {
        resampler_->downInto(origin + static_cast<std::ptrdiff_t>(t.y) * surface->pitch + t.x * 4,
                             static_cast<std::size_t>(surface->pitch), t);
      }
      // `t` is relative to the picture's rectangle, while the caller needs surface coordinates.
      // After a clear the whole surface is reported once instead.
      if (!clear) changed.push_back({r.x + t.x, r.y + t.y, t.width, t.height});
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (clear) changed.assign(1, {0, 0, size.width, size.height});
  // Stored only after the drawing, so a paint that failed earlier is not mistaken for what the
  // surface holds.
  painted_.width = picture.width;
  painted_.height = picture.height;
  painted_.rgb = picture.rgb;
  return true;
}

bool SurfaceOverlay::restore(SDL_Surface* surface, std::vector<SDL_Rect>& changed) {
  if (covered_.w <= 0 || covered_.h <= 0) return true;
  const SDL_Rect r = covered_;
  // Emptied before the lock, so a failed restore is not tried again later with pixels that a new
  // paint has made stale.
  covered_ = {};
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  for (int y = 0; y < r.h; ++y) {
    auto* row = static_cast<std::uint8_t*>(surface->pixels) +
                static_cast<std::ptrdiff_t>(r.y + y) * surface->pitch + r.x * 4;
    std::memcpy(row, under_.data() + static_cast<std::size_t>(y) * r.w,
                static_cast<std::size_t>(r.w) * 4);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  changed.push_back(r);
  return true;
}

void SurfaceOverlay::draw(SDL_Surface* surface, const OverlayImage& overlay,
                          std::vector<SDL_Rect>& changed) {
  if (surface->format->BytesPerPixel != 4) return;
  const Canvas& image = overlay.image;
  const SDL_Rect whole{overlay.x, overlay.y, image.width, image.height};
  const SDL_Rect bounds{0, 0, surface->w, surface->h};
  SDL_Rect r{};
  if (!SDL_IntersectRect(&whole, &bounds, &r)) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const SDL_PixelFormat& f = *surface->format;
  under_.resize(static_cast<std::size_t>(r.w) * r.h);
  for (int y = 0; y < r.h; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                         static_cast<std::ptrdiff_t>(r.y + y) * surface->pitch) +
        r.x;
    // The row is saved before blending touches it. under_ is packed at r.w pixels a row, without
    // the surface's pitch, and restore reads it the same way.
    std::memcpy(under_.data() + static_cast<std::size_t>(y) * r.w, row,
                static_cast<std::size_t>(r.w) * 4);
    // Skips what was clipped off the image: an overlay at x = -5 has r.x = 0 and starts reading at
    // its column 5.
    const std::uint8_t* in =
        &image.rgba[(static_cast<std::size_t>(r.y - whole.y + y) * image.width + (r.x - whole.x)) *
                    4];
    for (int x = 0; x < r.w; ++x, in += 4) {
      const std::uint8_t a = in[3];
      if (a == 0) continue;
      const std::uint32_t u = row[x];
      // The cast keeps the 8 bits of one channel after the shift, so the surface's channel order
      // does not matter.
      const auto part = [&](int shift, std::uint8_t over) {
        return std::uint32_t{blendComponent(static_cast<std::uint8_t>(u >> shift), over, a)}
               << shift;
      };
      row[x] = part(f.Rshift, in[0]) | part(f.Gshift, in[1]) | part(f.Bshift, in[2]) | f.Amask;
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  covered_ = r;
  changed.push_back(r);
}

bool CpuPresenter::prepare(const platform::Picture& picture) {
  if (!surface_) {
    // A freshly fetched surface holds neither the last picture nor the overlay, so both helpers
    // drop what they remember.
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return false;
    painter_.forget();
    overlayDrawn_.forget();
  }
  // What the overlay covered goes back first: the painter paints over
  // what it left there.
  std::vector<SDL_Rect> restored;
  // `restored` is a separate list because paint empties the one it is given; it is appended after
  // the paint. If the restore fails, overlay pixels remain on the surface and only a full paint
  // removes them.
  if (!overlayDrawn_.restore(surface_, restored)) painter_.forget();
  if (!painter_.paint(surface_, picture, changed_)) return false;
  changed_.insert(changed_.end(), restored.begin(), restored.end());
  if (overlay_) overlayDrawn_.draw(surface_, *overlay_, changed_);
  return true;
}

// Needs a prepare first, and again after invalidate. The list is kept, so a second call sends the
// same rectangles again.
bool CpuPresenter::present() {
  if (!surface_) return SDL_SetError("nothing drawn") == 0;
  if (changed_.empty()) return true;
  return SDL_UpdateWindowSurfaceRects(window_, changed_.data(),
                                      static_cast<int>(changed_.size())) == 0;
}

// The surface belongs to SDL's window, so the pointer is dropped and not freed; the next prepare
// fetches it again.
void CpuPresenter::invalidate() {
  surface_ = nullptr;
  painter_.forget();
  overlayDrawn_.forget();
}

std::string CpuPresenter::name() const {
  return mode_ == ScaleMode::Crisp ? "cpu, crisp" : "cpu, nearest";
}

}  // namespace tar::host
