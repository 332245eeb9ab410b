// The SDL window: shows every refresh as it comes, keeps emulated time in
// step with the wall clock, and feeds the window's keys to the emulated BIOS.
// It draws on the CPU or through the GPU (presenter.h), as the options or
// the machine's GL say.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/display_loss.h"
#include "host/menu_messages.h"
#include "host/options.h"
#include "host/overlay.h"
#include "host/pacer.h"
#include "host/panel_window.h"
#include "host/panels.h"
#include "host/playback_state.h"
#include "host/present_stats.h"
#include "host/presenter.h"
#include "host/sample_trace.h"
#include "host/sdl_handles.h"
#include "hostkit/moment.h"
#include "hostkit/run_chapters.h"
#include "hostkit/steering.h"
#include "platform/vga.h"

namespace tar::platform {
class Machine;
}

namespace tar::hostkit {
class Playback;
}

namespace tar::host {

class GlProbe;
class InterruptSignals;

class Window {
 public:
  // Opens the window. Throws HostFailure saying why (and how to run without
  // one) when there is no display, or SDL cannot make a window on it. With
  // --present auto, `probe` (started early, before SDL's video) answers
  // which path draws; without one, the window asks itself.
  static std::unique_ptr<Window> open(const Options& options, GlProbe* probe = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A refresh has begun: handle the window's events, wait for the wall clock
  // to come up to the refresh, and show its picture. Throws EndRun when the
  // window is closed (or Ctrl+C).
  void onRefresh(platform::Machine& machine);
  // The program waits for a key: handle events. Always true (keys come from
  // the window).
  bool waitForKey(platform::Machine& machine);
  // While the run replays unseen to a moment (a start far in): a few times
  // a second, the window answers the desktop, and a close (or Ctrl+C)
  // ends the run; other events wait for the live run.
  void whileReplaying();
  // After the program has ended: keep its last screen up until a key, a
  // close or ten seconds.
  void linger(platform::Machine& machine);
  // F12 pictures go into `folder` (made on the first one) instead of the
  // current folder.
  void savePicturesIn(std::filesystem::path folder) { picturesFolder_ = std::move(folder); }
  // The latest of these messages is shown in the window's title.
  void showMessagesFrom(const MenuMessages* messages) { messages_ = messages; }
  // Where the keys typed in the window go (the playback, which keeps them in
  // the run's input history); straight into the BIOS when none is set.
  void setKeyInput(std::function<void(std::uint16_t)> press) { press_ = std::move(press); }
  // The playback the window's own keys steer (pause, steps, seeks, speed);
  // without one they are keys like any other.
  void setPlayback(hostkit::Playback* playback);
  // A signal noted there ends a pause (the run then ends at its refresh).
  void attachSignals(const InterruptSignals* signals) { signals_ = signals; }
  // Called when the sound heard so far stops belonging to what comes next:
  // a pause begins, or a seek is asked for.
  void setSoundBreak(std::function<void()> soundBreak) { soundBreak_ = std::move(soundBreak); }
  // What only the show knows, for the machine panels (`i`).
  void setShowFacts(std::function<ShowFacts()> facts) { showFacts_ = std::move(facts); }
  // The last samples sent to the sound output, for the panels' trace.
  void setSampleTrace(const SampleTrace* trace) { sampleTrace_ = trace; }
  // Called with true when the speed leaves 1x (the sound is not heard then),
  // and with false when it comes back.
  void setSoundMute(std::function<void(bool)> mute) { soundMute_ = std::move(mute); }
  // Where the playback stands, for what draws over the picture.
  PlaybackState playbackState() const;

 private:
  Window(const Options& options, SdlWindowPtr window, SdlRendererPtr renderer,
         std::unique_ptr<PresentStats> stats, std::unique_ptr<Presenter> presenter);
  // Handles waiting events; returns true when one of them was a key press
  // (other than the host's own F12 and Alt+Enter), throws EndRun on a close unless `closeReturns`.
  bool pollEvents(platform::Machine* machine, bool closeReturns);
  void giveKey(platform::Machine& machine, std::uint16_t code);
  // Throws the failure of a lost display.
  void endIfDisplayLost() const;
  // The host's playback keys (never given to the program); true when `sym`
  // is one of them.
  bool playbackKey(SDL_Keycode sym, Uint16 mod);
  // Paused: the picture shown stays up, drawn again when exposed, until
  // the run goes on, steps or seeks; steps within the ring of recent
  // pictures are shown here.
  void holdPaused(platform::Machine& machine);
  // Draws and shows the picture the steering shows, and says so.
  void showHeld();
  // Draws the picture unless it is the one shown; true when there is
  // something for present() to show.
  bool prepare(const platform::Picture& picture);
  void present();
  void saveScreenshot(platform::Machine& machine);
  void showLatestMessage();
  // What the window draws of its own (overlay.h, panels.h): Tab and `i`,
  // never given to the program; true when `sym` is one of them.
  bool hostDrawKey(SDL_Keycode sym, Uint16 mod, platform::Machine* machine);
  // The overlay as it should be now, handed to the presenter when it
  // changed (and then the picture drawn again).
  void updateOverlay(platform::Machine& machine);
  PlaybackFacts playbackFacts() const;
  // Draws the panels from the machine as it stands.
  void showPanels(platform::Machine& machine);

  const Options& options_;
  SdlWindowPtr window_;
  std::unique_ptr<DisplayLoss> displayLoss_;  // goes after what draws, before the window
  SdlRendererPtr renderer_;                   // the GPU path's (unless on its own thread)
  std::unique_ptr<PresentStats> stats_;       // with --stats; outlives the presenter's thread
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<Pacer> pacer_;
  platform::Picture shown_;                  // the picture last presented
  std::vector<std::uint8_t> textSignature_;  // of the text screen last rendered
  bool redraw_ = true;
  std::function<void(std::uint16_t)> press_;
  std::unique_ptr<hostkit::Steering> steering_;
  const InterruptSignals* signals_ = nullptr;
  std::function<void()> soundBreak_;
  std::function<void(bool)> soundMute_;
  std::uint64_t shownRefresh_ = 0;              // the refresh whose picture is shown_
  bool lingering_ = false;                      // the program has ended: every key ends the wait
  int windowedWidth_ = 0, windowedHeight_ = 0;  // pixels, before Alt+Enter made it fullscreen
  bool closed_ = false;
  std::int64_t lastShowWall_ = 0;
  std::int64_t nextReplayAnswerNs_ = 0;  // wall time
  std::filesystem::path picturesFolder_ = ".";
  const MenuMessages* messages_ = nullptr;
  std::uint64_t messagesShown_ = 0;
  std::string title_;
  OverlayShowing overlayShowing_;
  std::shared_ptr<const OverlayImage> overlay_;  // as handed to the presenter
  PlaybackFacts overlayFacts_;                   // what it shows
  bool holding_ = false;                         // paused since the last refresh played
  std::unique_ptr<PanelWindow> panels_;
  std::function<ShowFacts()> showFacts_;
  const SampleTrace* sampleTrace_ = nullptr;
};

}  // namespace tar::host
