// One run of the emulated PC as the command line asks for it: flip dumps,
// screenshots, recording, the end of the run, and the window when there is
// one. It hears the machine's hooks through the playback (hostkit/), from
// the moment the run goes live, and prints what the machine reports then
// (PrintedReports); the playback gives the keys.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/host_failure.h"
#include "host/options.h"
#include "host/progress.h"
#include "hostkit/playback.h"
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

class Session : public LiveHooks {
 public:
  explicit Session(const Options& options);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens the outputs the options name; throws HostFailure.
  void open();
  void attachWindow(Window* window) { window_ = window; }
  void attachRecorder(Recorder* recorder) { recorder_ = recorder; }
  // A signal noted there ends the run at the next refresh.
  void attachSignals(const InterruptSignals* signals) { signals_ = signals; }

  // Where the run goes live: the pictures of that moment are pending, and
  // --duration and the recording's sound count from there.
  void onLive(platform::Machine& machine, const LiveStart& start) override;
  void onRefresh(platform::Machine& machine) override;
  void onFlip(platform::Machine& machine, std::uint32_t pageOffset) override;
  bool onKeyWait(platform::Machine& machine) override;
  void onConsoleOutput(std::string_view utf8) override { reports_.onConsoleOutput(utf8); }
  void onWarning(std::string_view text) override { reports_.onWarning(text); }
  void onErrorOutput(std::string_view utf8) override { reports_.onErrorOutput(utf8); }

  // Closes the outputs; ends the progress line. Throws HostFailure.
  void finish();

 private:
  void writePicture(const std::filesystem::path& file, const platform::Picture& picture);

  const Options& options_;
  Window* window_ = nullptr;
  Recorder* recorder_ = nullptr;
  const InterruptSignals* signals_ = nullptr;
  PrintedReports reports_;
  std::multimap<std::uint64_t, std::filesystem::path> shots_;         // by flip
  std::multimap<std::uint64_t, std::filesystem::path> refreshShots_;  // by refresh
  std::vector<std::filesystem::path> pendingShots_;
  std::ofstream dump_;
  std::unique_ptr<FrameScaler> pngScaler_;
  std::optional<std::int64_t> endNs_;
  std::int64_t startNs_ = 0;  // emulated time of the start, which --duration counts from
  ProgressLine progress_;
  bool stopAtRefresh_ = false;
};

}  // namespace tar::host
