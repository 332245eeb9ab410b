// One run of the emulated PC in the page, on a hostkit::Playback: the page's
// keys into the playback (and so into the input history), its playback
// commands (pause, steps, seeks, chapters, speed) to the hostkit::Steering
// the window's keys use too, each refresh that changed drawn (or the picture
// of the steering's ring stepped back to), the run paced by the page's clock
// (or ?fast=N refreshes a browser frame), the sound handed to the page,
// ?freeze=F, the device prompt's answer kept, the machine's warnings printed
// (the page's console), and the machine panels' view handed to the page at
// each refresh shown while they are open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "hostkit/playback.h"
#include "hostkit/printed_reports.h"
#include "hostkit/steering.h"
#include "platform/audio_sink.h"
#include "web/page_options.h"

namespace tar::platform {
struct Picture;
}

namespace tar::web {

// Thrown from a hook when the run stops on ?freeze=F.
struct Frozen {};

class PageView;

class PageSession : public hostkit::LiveHooks, public platform::AudioSink {
 public:
  // `answerFile` is intro.cfg in the emulated current directory; when
  // `keepAnswer`, the byte the device prompt writes there is kept in the
  // browser's storage. `device` is the answer the run finds there at
  // power-on (-1: none), which a link to a moment carries.
  PageSession(const PageOptions& options, std::filesystem::path answerFile, bool keepAnswer,
              int device);

  // The playback the run goes on (before it runs), and the steering over it.
  void setPlayback(hostkit::Playback* playback);
  // The machine panels' view (not owned; nullptr for none).
  void setView(PageView* view) { view_ = view; }
  // After the program has ended: the picture of its last refresh stays on
  // the page.
  void showLastPicture(platform::Machine& machine);

  void onLive(platform::Machine& machine, const hostkit::LiveStart& start) override;
  void onRefresh(platform::Machine& machine) override;
  void onFlip(platform::Machine& machine, std::uint32_t pageOffset) override;
  bool onKeyWait(platform::Machine& machine) override;
  void onChapter(platform::Machine& machine, std::string_view name) override;
  void onConsoleOutput(std::string_view) override {}
  void onWarning(std::string_view text) override { reports_.onWarning(text); }
  void onErrorOutput(std::string_view utf8) override { reports_.onErrorOutput(utf8); }
  void onAudio(std::span<const std::int16_t> samples) override;

 private:
  void takePageKeys(platform::Machine& machine);
  void takeCommands(platform::Machine& machine);
  void command(platform::Machine& machine, std::string_view text);
  void holdPaused(platform::Machine& machine);
  void showSteered(platform::Machine& machine);
  void tellProgress(platform::Machine& machine);
  void tellPlayback();
  void tellHistory();
  void lookForChapters();
  void tellChapters();
  bool chapterAhead() const;
  double speed() const;
  bool draw(const platform::Picture& picture, bool force);
  void keepAnswer();
  void handOverAudio();
  void restartClock(platform::Machine& machine);
  void pace(platform::Machine& machine);
  void showPanels(const platform::Machine& machine);

  const PageOptions& options_;
  std::filesystem::path answerFile_;
  bool keepAnswer_;
  int device_;
  hostkit::PrintedReports reports_;
  hostkit::Playback* playback_ = nullptr;
  bool freezeNext_ = false;
  bool started_ = false;
  std::uint64_t refreshesSinceFrame_ = 0;

  std::unique_ptr<hostkit::Steering> steering_;
  bool rushing_ = false;                // on to a flip, unseen and unpaced
  std::uint64_t chapterLooksTold_ = 0;  // the steering's looks for the chapters ahead told
  bool historyChanged_ = true;
  // What pagePlayback told last.
  bool toldPaused_ = false;
  double toldSpeed_ = 0;

  // The pacing clock: emulated nanoseconds `baseEmulatedNs` fell on the
  // page's millisecond `baseWallMs`.
  std::int64_t baseEmulatedNs_ = 0;
  double baseWallMs_ = 0;
  std::vector<std::uint8_t> rgba_;
  std::vector<std::uint8_t> shownRgb_;  // the picture on the page
  bool liveShown_ = false;              // it is the live refresh's before this one
  int shownWidth_ = 0;
  std::uint8_t shownMisc_ = 0;
  std::vector<std::int16_t> audio_;  // samples since the last pause point
  PageView* view_ = nullptr;
  bool panelsOpen_ = false;  // as the page said at the last refresh shown
};

}  // namespace tar::web
