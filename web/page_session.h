// One run of the emulated PC in the page, on a hostkit::Playback: the page's
// keys into the playback (and so into the input history), its playback
// commands (pause, step, seek, chapters, speed) to the playback, each
// refresh that changed drawn, the run paced by the page's clock (or ?fast=N
// refreshes a browser frame), the sound handed to the page, ?freeze=F, the
// device prompt's answer kept, and the machine's warnings printed (the
// page's console).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "hostkit/playback.h"
#include "hostkit/printed_reports.h"
#include "platform/audio_sink.h"
#include "web/page_options.h"

namespace tar::platform {
struct Picture;
}

namespace tar::web {

// Thrown from a hook when the run stops on ?freeze=F.
struct Frozen {};

class PageSession : public hostkit::LiveHooks, public platform::AudioSink {
 public:
  // `answerFile` is intro.cfg in the emulated current directory; when
  // `keepAnswer`, the byte the device prompt writes there is kept in the
  // browser's storage. `device` is the answer the run finds there at
  // power-on (-1: none), which a link to a moment carries.
  PageSession(const PageOptions& options, std::filesystem::path answerFile, bool keepAnswer,
              int device);

  // The playback the run goes on (before it runs).
  void setPlayback(hostkit::Playback* playback) { playback_ = playback; }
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
  void seekTo(hostkit::Moment moment);
  void holdPaused(platform::Machine& machine);
  void tellPlayback();
  void tellHistory();
  void scoutChapters();
  void draw(const platform::Picture& picture, bool force);
  void keepAnswer();
  void handOverAudio();
  void restartClock(platform::Machine& machine);
  void pace(platform::Machine& machine);

  const PageOptions& options_;
  std::filesystem::path answerFile_;
  bool keepAnswer_;
  int device_;
  hostkit::PrintedReports reports_;
  hostkit::Playback* playback_ = nullptr;
  bool freezeNext_ = false;
  bool started_ = false;
  std::uint64_t refreshesSinceFrame_ = 0;

  // Steering: paused, one refresh to go (a step), the flip to run to (a
  // step to the next picture), a seek asked, the speed.
  bool paused_ = false;
  bool step_ = false;
  std::uint64_t runToFlip_ = 0;
  bool seekAsked_ = false;
  double speed_ = 1;
  // The chapters of a headless pre-run with the history as it was; a key
  // given since, or a chapter the run begins that they lack, makes them stale.
  std::vector<hostkit::Chapter> chapters_;
  std::uint64_t scoutedUntil_ = 0;  // the refresh they were looked for up to
  bool chaptersStale_ = true;
  bool historyChanged_ = true;

  // The pacing clock: emulated nanoseconds `baseEmulatedNs` fell on the
  // page's millisecond `baseWallMs`.
  std::int64_t baseEmulatedNs_ = 0;
  double baseWallMs_ = 0;
  std::vector<std::uint8_t> rgba_;
  std::vector<std::uint8_t> shownRgb_;  // the picture on the page
  int shownWidth_ = 0;
  std::uint8_t shownMisc_ = 0;
  std::vector<std::int16_t> audio_;  // samples since the last pause point
};

}  // namespace tar::web
