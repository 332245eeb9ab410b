// The window drawn on the CPU: 32-bit pixels written straight into SDL's
// window surface, with no renderer and no GL (on X11 that surface goes
// through GL unless SDL_HINT_FRAMEBUFFER_ACCELERATION is "0", which the
// window sets for this path).
//
// Nearest is a table of source columns and rows copied from the row above;
// crisp is the Resampler's at most two taps per axis, run on 32-bit pixels
// into the surface, with no enlarged picture in between. Only what changed
// is drawn and sent to the display: the picture is compared with the one
// painted before, and the bands of rows that differ (each as wide as its
// changes) are scaled again, with the crisp filter's reach into the
// neighbouring rows and columns. A palette change that touches every pixel
// redraws the whole picture. The borders are cleared only when the
// picture's place changes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/options.h"
#include "host/presenter.h"
#include "host/scaler.h"

namespace tar::host {

// Paints pictures into a 32-bit surface of any channel order.
class SurfacePainter {
 public:
  SurfacePainter(ScaleMode mode, bool squarePixels) : mode_(mode), squarePixels_(squarePixels) {}

  // Paints `picture` into `surface` (locked if it must be) and gives the
  // parts of the surface that changed: none when the picture is the one
  // painted before, the rectangles drawn again when parts of it changed, the
  // whole surface when its borders were cleared (a new size or place, or
  // after forget()). The surface must hold what the last paint left there.
  // False when the surface is not 32 bits a pixel.
  bool paint(SDL_Surface* surface, const platform::Picture& picture,
             std::vector<SDL_Rect>& changed);
  void forget() { placed_ = false; }

 private:
  // The source rectangles in which `picture` differs from painted_, in
  // bands of rows (all of it when `all`).
  void findChanges(const platform::Picture& picture, bool all);
  void toNative(const platform::Picture& picture, const SDL_PixelFormat& format,
                const hostkit::Rect& area);
  void makeColumns(int sourceW, int targetW);
  // The target rectangle (in the picture's rectangle) whose nearest pixels
  // come from `source`.
  hostkit::Rect nearestReach(const hostkit::Rect& source, int sourceH, int targetH) const;
  void nearest(std::uint8_t* origin, int pitch, const hostkit::Rect& area, int sourceW, int sourceH,
               int targetH);

  ScaleMode mode_;
  bool squarePixels_;
  std::vector<std::uint32_t> native_;     // the picture in the surface's format
  platform::Picture painted_;             // the picture last painted
  std::vector<hostkit::Rect> changes_;    // source rectangles that differ from it
  std::unique_ptr<Resampler> resampler_;  // picture size to the rectangle's
  std::vector<int> columns_;              // nearest: each target column's source column
  int columnsFor_[2] = {0, 0};            // the source and target widths of columns_
  bool placed_ = false;
  hostkit::Rect rect_;
  hostkit::Size surfaceSize_;
  std::uint32_t surfaceFormat_ = 0;
};

// An overlay blended over a 32-bit surface of any channel order, keeping
// the pixels it covers so that they can be put back: the surface then holds
// again what the painter left there, as its next paint needs.
class SurfaceOverlay {
 public:
  // Puts back what the last draw covered; its rectangle goes into
  // `changed`. False when the surface could not be locked (then what was
  // covered is lost: paint it whole).
  bool restore(SDL_Surface* surface, std::vector<SDL_Rect>& changed);
  // Blends `overlay` (clipped to the surface) and adds its rectangle to
  // `changed`.
  void draw(SDL_Surface* surface, const OverlayImage& overlay, std::vector<SDL_Rect>& changed);
  // The surface is new: nothing of it is covered.
  void forget() { covered_ = {}; }

 private:
  std::vector<std::uint32_t> under_;  // the surface's pixels under the overlay
  SDL_Rect covered_{};                // where they are (empty: nothing covered)
};

class CpuPresenter : public Presenter {
 public:
  CpuPresenter(SDL_Window* window, ScaleMode mode, bool squarePixels)
      : window_(window), painter_(mode, squarePixels), mode_(mode) {}

  bool prepare(const platform::Picture& picture) override;
  bool present() override;
  void invalidate() override;
  std::string name() const override;

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;  // the window's, fetched again after a resize
  SurfacePainter painter_;
  ScaleMode mode_;
  std::vector<SDL_Rect> changed_;  // what prepare() painted
  SurfaceOverlay overlayDrawn_;
};

}  // namespace tar::host
