// One run of the emulated PC in the page: keys of ?keys= at their flips and
// the page's own keys, each refresh that changed drawn, the run paced by the
// page's clock (or ?fast=N refreshes a browser frame), the sound handed to
// the page, ?freeze=F, the device prompt's answer kept, and the machine's
// warnings printed (the page's console); the machine panels' view handed to
// the page at each refresh shown while they are open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "hostkit/key_schedule.h"
#include "hostkit/printed_reports.h"
#include "platform/audio_sink.h"
#include "web/page_options.h"

namespace tar::platform {
struct Picture;
}

namespace tar::web {

// Thrown from a hook when the run stops on ?freeze=F.
struct Frozen {};

class PageView;

class PageSession : public hostkit::PrintedReports, public platform::AudioSink {
 public:
  // `answerFile` is intro.cfg in the emulated current directory; when
  // `keepAnswer`, the byte the device prompt writes there is kept in the
  // browser's storage.
  PageSession(const PageOptions& options, std::filesystem::path answerFile, bool keepAnswer);

  // The machine panels' view (not owned; nullptr for none).
  void setView(PageView* view) { view_ = view; }

  // The keys of flip 0, before the program starts.
  void powerOn(platform::Machine& machine);
  // After the program has ended: the picture of its last refresh stays on
  // the page.
  void showLastPicture(platform::Machine& machine);

  void onRefresh(platform::Machine& machine) override;
  void onFlip(platform::Machine& machine, std::uint32_t pageOffset) override;
  bool onKeyWait(platform::Machine& machine) override;
  void onConsoleOutput(std::string_view) override {}
  void onChapter(platform::Machine& machine, std::string_view name) override;
  void onAudio(std::span<const std::int16_t> samples) override;

 private:
  void takePageKeys(platform::Machine& machine);
  void draw(const platform::Picture& picture, bool force);
  void keepAnswer();
  void handOverAudio();
  void pace(platform::Machine& machine);
  void showPanels(const platform::Machine& machine);

  const PageOptions& options_;
  std::filesystem::path answerFile_;
  bool keepAnswer_;
  hostkit::KeySchedule keys_;
  bool freezeNext_ = false;
  bool started_ = false;
  std::uint64_t refreshesSinceFrame_ = 0;
  // The pacing clock: emulated nanoseconds `baseEmulatedNs` fell on the
  // page's millisecond `baseWallMs`.
  std::int64_t baseEmulatedNs_ = 0;
  double baseWallMs_ = 0;
  std::vector<std::uint8_t> rgba_;
  std::vector<std::uint8_t> shownRgb_;  // the picture on the page
  int shownWidth_ = 0;
  std::uint8_t shownMisc_ = 0;
  std::vector<std::int16_t> audio_;  // samples since the last pause point
  PageView* view_ = nullptr;
  bool panelsOpen_ = false;  // as the page said at the last refresh shown
};

}  // namespace tar::web
