// One run of the emulated PC as the command line asks for it: flip dumps,
// screenshots, exports, recording, the end of the run, and the window when
// there is one. It hears the machine's hooks through the playback (hostkit/),
// from the moment the run goes live, and prints what the machine reports
// then (PrintedReports); the playback gives the keys.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/host_failure.h"
#include "host/options.h"
#include "host/output_file.h"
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

// Thrown from onLive when the run's end (--stop-after-flips) came before
// its start (--start-at a refresh or a time): nothing is shown or written.
struct EndBeforeStart {
  std::string message;
};

// What a session works with besides the options, each made before it and
// outliving it; null where the run has none.
struct SessionParts {
  std::unique_ptr<OutputFile> flipDump;  // made first, before anything starts; the session's own
  Window* window = nullptr;
  Recorder* recorder = nullptr;
  const InterruptSignals* signals =
      nullptr;  // a signal noted there ends the run at the next refresh
  // Where the show draws (a video-window offset), for --export-pages; the
  // other page when it cannot say.
  std::function<std::optional<std::uint32_t>()> drawnPage;
};

class Session : public hostkit::LiveHooks {
 public:
  // Makes the folder of --png-dir; throws HostFailure.
  Session(const Options& options, SessionParts parts);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Where the run goes live: the pictures and exports of that moment are
  // pending, and --duration and the recording's sound count from there.
  void onLive(platform::Machine& machine, const hostkit::LiveStart& start) override;

  // A signal that asks for an end is heard while the run replays too.
  void onReplayRefresh() override;
  void onRefresh(platform::Machine& machine) override;
  void onFlip(platform::Machine& machine, std::uint32_t pageOffset) override;
  bool onKeyWait(platform::Machine& machine) override;
  void onConsoleOutput(std::string_view utf8) override { reports_.onConsoleOutput(utf8); }
  void onWarning(std::string_view text) override { reports_.onWarning(text); }
  void onErrorOutput(std::string_view utf8) override { reports_.onErrorOutput(utf8); }

  // Whether the run has gone live at its start (--start-at, else power-on).
  bool wentLive() const { return wentLive_; }
  // Puts the flip dump in place; ends the progress line. Throws HostFailure.
  void finish();
  // Removes the flip dump unwritten (the file that was there stays); ends
  // the progress line. For a run that never showed anything.
  void discard();
  // Throws HostFailure naming the first --screenshot the run ended before.
  void requireScreenshotsTaken() const;

 private:
  // Those of flip `flip` are taken in the refresh that shows it.
  void takeShotsOf(std::uint64_t flip);
  // The palettes and pages --export-palette and --export-pages ask of `flip`.
  void exportAt(platform::Machine& machine, std::uint64_t flip);
  void writePicture(const std::filesystem::path& file, const platform::Picture& picture);

  const Options& options_;
  Window* const window_;
  Recorder* const recorder_;
  const InterruptSignals* const signals_;
  hostkit::PrintedReports reports_;
  std::multimap<std::uint64_t, std::filesystem::path> shots_;         // by flip
  std::multimap<std::uint64_t, std::filesystem::path> refreshShots_;  // by refresh
  std::vector<std::filesystem::path> pendingShots_;
  std::uint64_t lastFlip_ = 0;
  std::unique_ptr<OutputFile> dump_;
  std::multimap<std::uint64_t, std::filesystem::path> paletteExports_, pageExports_;  // by flip
  std::function<std::optional<std::uint32_t>()> drawnPage_;
  std::unique_ptr<FrameScaler> pngScaler_;
  std::optional<std::int64_t> endNs_;
  std::int64_t startNs_ = 0;  // emulated time of the start, which --duration counts from
  ProgressLine progress_;
  bool stopAtRefresh_ = false;
  bool wentLive_ = false;
};

}  // namespace tar::host
