// How the window draws the emulated display's pictures: letterboxed in the
// 4:3 shape of a period monitor (or with square pixels), crisp (whole-pixel
// enlargement, then area averaging) or nearest. Two ways: on the CPU
// straight into the window's own pixels (cpu_presenter.h), or through the
// GPU with a texture (gpu_presenter.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/canvas.h"
#include "hostkit/geometry.h"
#include "platform/vga.h"

namespace tar::host {

// Where a picture of this size goes in an output of `output` pixels: the
// 4:3 (or square-pixel) rectangle that fits, with its height then changed by
// the monitor's response to the sync polarities in `miscOutput`, centred.
hostkit::Rect pictureRect(hostkit::Size output, hostkit::Size picture, bool squarePixels,
                          std::uint8_t miscOutput);

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Draws the picture, not yet shown: the work is done before the deadline
  // of its refresh, so that the present itself comes on time. False with
  // SDL_GetError() when drawing failed.
  virtual bool prepare(const platform::Picture& picture) = 0;
  // Shows what prepare() drew. False with SDL_GetError() when that failed
  // (the window's surface may have gone with a resize: invalidate() and
  // prepare again).
  virtual bool present() = 0;
  bool draw(const platform::Picture& picture) { return prepare(picture) && present(); }
  // The window's size changed, or its contents were lost: the next draw
  // starts afresh (borders included).
  virtual void invalidate() = 0;
  // "cpu" or "gpu", then how it scales.
  virtual std::string name() const = 0;
  // Whether it presents on its own (and counts its presents in the stats).
  virtual bool presentsByItself() const { return false; }
  // What the window draws over the picture once it is scaled (the
  // overlay), from the next prepare() on; null for nothing. Never part of
  // the picture: F12 pictures and recordings are made from the picture.
  virtual void setOverlay(std::shared_ptr<const OverlayImage> overlay) {
    overlay_ = std::move(overlay);
  }

 protected:
  std::shared_ptr<const OverlayImage> overlay_;
};

}  // namespace tar::host
