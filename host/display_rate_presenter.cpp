#include "host/display_rate_presenter.h"

#include "host/gpu_presenter.h"
#include "host/host_failure.h"
#include "host/pacer.h"
#include "host/sdl_handles.h"

namespace tar::host {

DisplayRatePresenter::DisplayRatePresenter(SDL_Window* window, ScaleMode mode, bool squarePixels,
                                           PresentStats* stats)
    : window_(window), mode_(mode), squarePixels_(squarePixels), stats_(stats) {}

DisplayRatePresenter::~DisplayRatePresenter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::string DisplayRatePresenter::start() {
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return ready_; });
  if (failed_) throw HostFailure(error_);
  return rendererName_;
}

void DisplayRatePresenter::run() {
  // The renderer is made, used and destroyed on this thread alone.
  if (const SdlRendererPtr renderer(
          SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
      !renderer) {
    {
      std::lock_guard lock(mutex_);
      ready_ = failed_ = true;
      error_ = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    }
    wake_.notify_all();
  } else {
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
      SDL_RendererInfo info{};
      if (SDL_GetRendererInfo(renderer.get(), &info) == 0) rendererName_ = info.name;
    }
    wake_.notify_all();
    // Its textures go before the renderer does.
    GpuPresenter gpu(renderer.get(), mode_, squarePixels_);
    show(gpu);
  }
  // This thread is not SDL's: what SDL keeps for it (its error text) goes
  // here.
  SDL_TLSCleanup();
}

void DisplayRatePresenter::show(GpuPresenter& gpu) {
  platform::Picture current;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || fresh_ || again_; });
      if (stop_) return;
      if (fresh_) std::swap(current, pending_);
      fresh_ = again_ = false;
      gpu.setOverlay(pendingOverlay_);
    }
    if (current.rgb.empty()) continue;  // shown again before any picture came
    // With vsync on, the present waits for the display's refresh: the
    // newest picture at that time is the one shown, the rest are passed by.
    if (!gpu.draw(current)) {
      std::lock_guard lock(mutex_);
      failed_ = true;
      error_ = std::string("drawing in the window failed (") + SDL_GetError() + ")";
      return;
    }
    if (stats_) stats_->presented(monotonicNs());
  }
}

bool DisplayRatePresenter::prepare(const platform::Picture& picture) {
  {
    std::lock_guard lock(mutex_);
    if (failed_) return SDL_SetError("%s", error_.c_str()) == 0;
    pending_ = picture;
    fresh_ = true;
  }
  wake_.notify_all();
  return true;
}

bool DisplayRatePresenter::present() {
  std::lock_guard lock(mutex_);
  if (failed_) return SDL_SetError("%s", error_.c_str()) == 0;
  return true;
}

void DisplayRatePresenter::setOverlay(std::shared_ptr<const OverlayImage> overlay) {
  std::lock_guard lock(mutex_);
  pendingOverlay_ = std::move(overlay);
}

void DisplayRatePresenter::invalidate() {
  {
    std::lock_guard lock(mutex_);
    again_ = true;
  }
  wake_.notify_all();
}

std::string DisplayRatePresenter::nameFor(ScaleMode mode) {
  return mode == ScaleMode::Crisp ? "gpu, crisp, at the display's rate"
                                  : "gpu, nearest, at the display's rate";
}

}  // namespace tar::host
