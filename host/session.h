// One run of the emulated PC as the command line asks for it: keys at
// flips, flip dumps, screenshots, recording, the end of the run, and the
// window when there is one. It is the machine's HostHooks, and prints what
// the machine reports (PrintedReports).
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/host_failure.h"
#include "host/options.h"
#include "host/progress.h"
#include "hostkit/key_schedule.h"
#include "hostkit/printed_reports.h"

namespace tar::platform {
struct Picture;
}

namespace tar::host {

class InterruptSignals;
class Recorder;
class Window;

// Thrown from a hook to end the run early with `status` (the flip or time
// bound was reached, the window was closed, a signal came).
struct EndRun {
  int status = 0;
  int signal = 0;  // the signal that ended it (then status is 128 + signal), or 0
};

class Session : public PrintedReports {
 public:
  explicit Session(const Options& options);
  ~Session() override;

  // Opens the outputs the options name; throws HostFailure.
  void open();
  void attachWindow(Window* window) { window_ = window; }
  void attachRecorder(Recorder* recorder) { recorder_ = recorder; }
  // A signal noted there ends the run at the next refresh.
  void attachSignals(const InterruptSignals* signals) { signals_ = signals; }
  // Where the show draws (a video-window offset), for --export-pages; the
  // other page when it cannot say.
  void attachDrawnPage(std::function<std::optional<std::uint32_t>()> drawnPage) {
    drawnPage_ = std::move(drawnPage);
  }
  // The keys of flip 0, before the program starts.
  void powerOn(platform::Machine& machine);

  void onRefresh(platform::Machine& machine) override;
  void onFlip(platform::Machine& machine, std::uint32_t pageOffset) override;
  bool onKeyWait(platform::Machine& machine) override;

  // Closes the outputs; ends the progress line. Throws HostFailure.
  void finish();

 private:
  // The palettes and pages --export-palette and --export-pages ask of `flip`.
  void exportAt(platform::Machine& machine, std::uint64_t flip);
  void writePicture(const std::filesystem::path& file, const platform::Picture& picture);

  const Options& options_;
  Window* window_ = nullptr;
  Recorder* recorder_ = nullptr;
  const InterruptSignals* signals_ = nullptr;
  KeySchedule keys_;
  std::multimap<std::uint64_t, std::filesystem::path> shots_;  // by flip
  std::vector<std::filesystem::path> pendingShots_;
  std::multimap<std::uint64_t, std::filesystem::path> paletteExports_, pageExports_;  // by flip
  std::function<std::optional<std::uint32_t>()> drawnPage_;
  std::ofstream dump_;
  std::unique_ptr<FrameScaler> pngScaler_;
  std::optional<std::int64_t> endNs_;
  ProgressLine progress_;
  bool stopAtRefresh_ = false;
};

}  // namespace tar::host
