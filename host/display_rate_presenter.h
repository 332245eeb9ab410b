// --present-rate host: the GPU path on a thread of its own with vsync on.
// Once per refresh of the host's display it shows the newest picture handed
// over; the emulation hands pictures over and never waits for the display.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "host/options.h"
#include "host/present_stats.h"
#include "host/presenter.h"

namespace tar::host {

class GpuPresenter;

class DisplayRatePresenter : public Presenter {
 public:
  // `window` and `stats` (may be null) are not owned and outlive this.
  DisplayRatePresenter(SDL_Window* window, ScaleMode mode, bool squarePixels, PresentStats* stats);
  ~DisplayRatePresenter() override;  // stops the thread and waits for it
  DisplayRatePresenter(const DisplayRatePresenter&) = delete;
  DisplayRatePresenter& operator=(const DisplayRatePresenter&) = delete;

  // Starts the thread and waits until its renderer is made; gives the SDL
  // renderer's name. Throws HostFailure when it cannot be made.
  std::string start();

  // Hands the picture over (a copy). False once the thread has failed.
  bool prepare(const platform::Picture& picture) override;
  // Nothing to do here: the thread presents. False once it has failed.
  bool present() override;
  void invalidate() override;
  std::string name() const override { return nameFor(mode_); }
  // The name of one that scales by `mode` (for the stats, made before it).
  static std::string nameFor(ScaleMode mode);
  bool presentsByItself() const override { return true; }
  // Handed over with the next picture.
  void setOverlay(std::shared_ptr<const OverlayImage> overlay) override;

 private:
  void run();
  // Shows the pictures handed over until stopped or drawing fails.
  void show(GpuPresenter& gpu);

  SDL_Window* window_;
  ScaleMode mode_;
  bool squarePixels_;
  PresentStats* stats_;
  std::mutex mutex_;
  std::condition_variable wake_;
  platform::Picture pending_;                           // the newest picture not yet taken
  std::shared_ptr<const OverlayImage> pendingOverlay_;  // drawn over it
  bool fresh_ = false;                                  // pending_ holds one
  bool again_ = false;                                  // show the last picture again (a resize)
  bool stop_ = false;
  bool ready_ = false;   // the thread has made its renderer (or failed to)
  bool failed_ = false;  // error_ says why
  std::string error_;
  std::string rendererName_;
  std::thread thread_;
};

}  // namespace tar::host
