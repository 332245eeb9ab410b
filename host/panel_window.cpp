/*
 * Keeps a second window with the machine panels, redrawn on the CPU and sent to the display in
 * changed rectangles. handle() only records what events ask for, in `stale_`, `whole_` and
 * `pointed_`; show() does the drawing. It draws a full canvas, has changedBands() compare it with
 * the one last sent, converts the differing parts into the window surface, and swaps the two
 * canvases once the display has taken them.
 */
#include "host/panel_window.h"

#include <algorithm>
#include <cstring>

namespace tar::host {

namespace {
// Rows compared and sent together.
constexpr int kBandRows = 16;
constexpr int kSpacing = 8;  // pixels between the two windows
}  // namespace

std::unique_ptr<PanelWindow> PanelWindow::open(SDL_Window* beside, bool textMode) {
  const PanelLayout layout = panelLayout(textMode);
  int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
  int bx = 0, by = 0, bw = 0, bh = 0;
  SDL_GetWindowPosition(beside, &bx, &by);
  SDL_GetWindowSize(beside, &bw, &bh);
  SDL_Rect screen{};
  // A negative display index means an error and falls back to display 0. If the bounds cannot be
  // had either, the position stays undefined and SDL places the window.
  if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(beside), 0), &screen) == 0) {
    // The inner min pulls the window left when there is no room, even over the picture: on a
    // 1920-pixel screen a 680-pixel window starts at 1240 at most. The outer max comes last, so a
    // window larger than the screen still has its top left corner on it.
    x = std::max(screen.x, std::min(bx + bw + kSpacing, screen.x + screen.w - layout.size.width));
    y = std::max(screen.y, std::min(by, screen.y + screen.h - layout.size.height));
  }
  // Its surface is plain memory sent to the display, never a GL texture:
  // SDL decides that at the first window surface it makes, which on the
  // GPU path is this one.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SdlWindowPtr window(
      SDL_CreateWindow(kTitle, x, y, layout.size.width, layout.size.height, SDL_WINDOW_SHOWN));
  if (!window) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<PanelWindow>(new PanelWindow(std::move(window), textMode));
}

PanelWindow::PanelWindow(SdlWindowPtr window, bool textMode)
    : window_(std::move(window)),
      id_(SDL_GetWindowID(window_.get())),
      layout_(panelLayout(textMode)),
      canvas_(layout_.size.width, layout_.size.height) {}

bool PanelWindow::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) return true;
      if (e.window.event == SDL_WINDOWEVENT_LEAVE && pointed_) {
        pointed_.reset();
        stale_ = true;
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // A resize invalidates the window surface and an expose may have lost its contents, so
        // comparing with `shown_` would no longer tell what the display holds.
        whole_ = stale_ = true;
      }
      break;
    case SDL_MOUSEMOTION: {
      const std::optional<int> now = layout_.entryAt(e.motion.x, e.motion.y);
      // Moving within one swatch changes nothing drawn, so only crossing into another entry, or on
      // or off the palette, asks for a draw.
      if (now != pointed_) {
        pointed_ = now;
        stale_ = true;
      }
      break;
    }
    default:
      break;
  }
  return false;
}

void PanelWindow::changedBands(std::vector<SDL_Rect>& out) const {
  out.clear();
  const int w = canvas_.width;
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  // The sizes must match before any memcmp below, which walks both canvases with the same row
  // length.
  if (whole_ || shown_.width != canvas_.width || shown_.height != canvas_.height) {
    out.push_back({0, 0, w, canvas_.height});
    return;
  }
  // Each band as wide as its changes, found in columns of kChunk pixels.
  constexpr int kChunk = 32;
  for (int top = 0; top < canvas_.height; top += kBandRows) {
    const int bottom = std::min(top + kBandRows, canvas_.height);
    // Starts as an empty span, left beyond right; a band without changes keeps it and is skipped
    // below.
    int left = w, right = 0;
    for (int y = top; y < bottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * rowBytes;
      if (std::memcmp(canvas_.rgba.data() + row, shown_.rgba.data() + row, rowBytes) == 0) continue;
      for (int x = 0; x < w; x += kChunk) {
        const std::size_t at = row + static_cast<std::size_t>(x) * 4;
        const std::size_t bytes = static_cast<std::size_t>(std::min(kChunk, w - x)) * 4;
        if (std::memcmp(canvas_.rgba.data() + at, shown_.rgba.data() + at, bytes) == 0) continue;
        // The span grows in whole chunks: a change at pixel 70 gives 64 to 96. The last chunk ends
        // at the canvas edge.
        left = std::min(left, x);
        right = std::max(right, std::min(x + kChunk, w));
      }
    }
    if (right <= left) continue;
    // A height of 0 marks the rectangle just made for the first changed band, to be filled in
    // below.
    SDL_Rect& last = out.empty() ? out.emplace_back(SDL_Rect{left, top, 0, 0}) : out.back();
    // A band directly under the last rectangle with the same columns extends it: two such bands
    // make one rectangle 32 rows high.
    if (last.h > 0 && last.y + last.h == top && last.x == left && last.w == right - left) {
      last.h += bottom - top;
    } else if (last.h == 0) {
      last = {left, top, right - left, bottom - top};
    } else {
      out.push_back({left, top, right - left, bottom - top});
    }
  }
}

bool PanelWindow::show(PanelInputs in, const HostText& text) {
  const bool textMode = in.machine && in.machine->textMode;
  if (textMode != layout_.textMode) {
    layout_ = panelLayout(textMode);
    // The palette stands elsewhere in the new layout, so the old entry may not be under the
    // pointer any more.
    pointed_.reset();
    SDL_SetWindowSize(window_.get(), layout_.size.width, layout_.size.height);
    whole_ = true;
  }
  in.pointed = pointed_;
  // After a successful show the swap leaves the older canvas here, which is empty after the first
  // draw and has the former size after a change of mode.
  if (canvas_.width != layout_.size.width || canvas_.height != layout_.size.height) {
    canvas_ = Canvas(layout_.size.width, layout_.size.height);
  }
  drawPanels(canvas_, layout_, in, text);
  // Fetched at each draw, since a resize makes the earlier surface invalid.
  SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
  if (!surface) return false;
  std::vector<SDL_Rect> changed;
  changedBands(changed);
  stale_ = false;
  if (changed.empty()) return true;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  for (SDL_Rect& r : changed) {
    // The window may not have taken the layout's size (yet).
    r.w = std::min(r.w, surface->w - r.x);
    r.h = std::min(r.h, surface->h - r.y);
    if (r.w <= 0 || r.h <= 0) continue;
    const std::uint8_t* from =
        canvas_.rgba.data() + (static_cast<std::size_t>(r.y) * canvas_.width + r.x) * 4;
    auto* to = static_cast<std::uint8_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(r.y) * surface->pitch +
               r.x * surface->format->BytesPerPixel;
    SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGBA32, from, canvas_.width * 4,
                      surface->format->format, to, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // Parts cut to nothing by the surface's size were not converted and must not be sent. If none
  // are left, the draw still counts as sent.
  changed.erase(std::remove_if(changed.begin(), changed.end(),
                               [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }),
                changed.end());
  const bool sent =
      changed.empty() || SDL_UpdateWindowSurfaceRects(window_.get(), changed.data(),
                                                      static_cast<int>(changed.size())) == 0;
  // After a failed send `shown_` stays as it was, so the next show() finds the same differences
  // again.
  if (sent) {
    // What was sent is kept to compare with; the canvas is drawn anew.
    std::swap(shown_, canvas_);
    whole_ = false;
  }
  return sent;
}

}  // namespace tar::host
