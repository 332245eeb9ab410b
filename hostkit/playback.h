// Playback that can be steered: the program run from any moment, and sent
// to any other moment of its run, by replay. The emulated PC is
// deterministic: the picture and the sound at a refresh depend only on the
// machine's settings, its files at power-on and the keys with the moments at
// which they entered the BIOS. So going to a moment powers the PC on again
// and replays that input history up to the moment as fast as the host
// allows, with nothing shown, heard or written, and carries on live from
// there. Both hosts use it: the native program and the page.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/key_names.h"
#include "hostkit/moment.h"
#include "hostkit/power_on_files.h"
#include "platform/audio_sink.h"
#include "platform/host_hooks.h"
#include "platform/settings.h"

namespace tar::platform {
class Machine;
}

namespace tar::hostkit {

// A named part of the run (platform::Machine::markChapter) and where it
// begins: the first refresh that shows anything of it, and the flips that
// had returned before it.
struct Chapter {
  std::string name;
  std::uint64_t refresh = 0;
  std::uint64_t flip = 0;
  friend bool operator==(const Chapter&, const Chapter&) = default;
};

// Where a live stretch of the run begins: at the start moment, and again
// after each seek.
struct LiveStart {
  std::uint64_t refresh = 0;     // the first refresh shown live (0: power-on, before the program)
  std::uint64_t flip = 0;        // flips returned before it
  std::int64_t firstSample = 0;  // number (from 0 at power-on) of the first sample the sink gets
  bool afterSeek = false;        // false for the start moment
};

// What the host hears from a playback: the machine's hooks, but only for
// the live stretches of the run (never while it replays), each stretch's
// beginning, and a bare tick for each refresh replayed.
class LiveHooks : public platform::HostHooks {
 public:
  // Before any other call of the stretch. At refresh 0 it comes before the
  // program runs; otherwise right before onRefresh of that refresh.
  virtual void onLive(platform::Machine&, const LiveStart&) {}
  // At each refresh the run replays unseen, towards the start or a seek's
  // moment, so that the host can end a long replay (a signal) by throwing;
  // nothing of the run is to be read or changed here.
  virtual void onReplayRefresh() {}
};

class Playback final : private platform::HostHooks, private platform::AudioSink {
 public:
  using Program = std::function<void(platform::Machine&)>;

  // `machine` is switched off and on again with its settings for each
  // power-on, the first included; `program` runs on it (the show:
  // show::RunProgram). The first run works on the machine's current folder;
  // each replay on that folder as the first run found it (PowerOnFiles). `history` is the input
  // history to begin with, as --keys gives it.
  Playback(platform::Machine& machine, Program program, std::vector<ScheduledKey> history = {});
  ~Playback() override;
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Where live calls and samples go (either may be null). Set before run().
  void setLive(LiveHooks* hooks, platform::AudioSink* sink);

  // The moment the run goes live at (before run(); power-on by default). A
  // flip F means the refresh that shows it (flip 0: power-on).
  void startAt(Moment moment);

  // Powers on, replays to the start moment and goes on live, replaying again
  // for every seek, until the program ends: its platform::ProcessExit, and
  // whatever a live hook throws, go to the caller. Returns only when the
  // program returns.
  void run();

  // Asked from a live hook: the run goes to `moment` once that hook call has
  // returned. Ahead of the run it goes on replaying from where it stands;
  // back, the PC is powered on again. Keys of the history after the moment
  // are dropped (the future is whatever happens next). Before run(), the
  // same as startAt.
  void seekTo(Moment moment);

  // A key the host gives, into the BIOS and into the history: at once when
  // asked from a live onRefresh (at that refresh) or onFlip (at that flip),
  // otherwise at the start of the next refresh, so that a replay gives it at
  // the very same point. A key the keyboard buffer cannot take then is held
  // back, in order, for the first later flip (or wait for a key) that finds
  // room, as the keys of --keys are; a replay holds it back alike. Asked
  // while a seek is pending, it enters at the start of the seek's target
  // refresh.
  void press(std::uint16_t code);

  // The run as it stands.
  std::uint64_t refresh() const;  // refreshes begun since power-on
  std::uint64_t flip() const;     // flips returned
  bool live() const { return live_; }
  // Power-ons so far: 1 for the first run, one more for each seek back.
  int powerOns() const { return powerOns_; }
  // The input history: the keys it began with as given, then each key given
  // since, each with its flip or refresh (formatKeySchedule makes it one
  // string; keys of the same moment enter in this order).
  std::vector<ScheduledKey> history() const;
  // The first refresh that shows flip `flip` (at most flip(); flip 0 is
  // power-on, refresh 0).
  std::uint64_t refreshShowing(std::uint64_t flip) const { return refreshShowingFlip(flip); }
  // The chapters begun so far in this power-on's run, in order.
  const std::vector<Chapter>& chapters() const { return chapters_; }

  // The chapters that a run with the current history begins up to refresh
  // `untilRefresh` (or to the program's end, or to a wait for a key the
  // history does not give), from a headless pre-run on a machine of its own
  // with the same settings. After a key such as ESC is added, those ahead
  // change; call again.
  std::vector<Chapter> chaptersUntil(std::uint64_t untilRefresh) const;

 private:
  struct Key {
    ScheduledKey key;
    // The refresh in progress when it was due (it entered then, or was held
    // back for room).
    std::optional<std::uint64_t> enteredAt;
  };

  // HostHooks.
  void onRefresh(platform::Machine& machine) override;
  void onFlip(platform::Machine& machine, std::uint32_t pageOffset) override;
  void onStartAddressWritten(platform::Machine& machine) override;
  bool onKeyWait(platform::Machine& machine) override;
  void onConsoleOutput(std::string_view utf8) override;
  void onWarning(std::string_view text) override;
  void onErrorOutput(std::string_view utf8) override;
  void onChapter(platform::Machine& machine, std::string_view name) override;
  // AudioSink (while live).
  void onAudio(std::span<const std::int16_t> samples) override;

  void powerOn();
  bool takeDue(std::optional<std::uint64_t> flip, std::uint64_t refresh);
  bool pressHeld();
  void goLive();
  void afterLiveCall();
  void beginSeek(Moment moment);
  std::uint64_t refreshShowingFlip(std::uint64_t flip) const;
  void attachSound();
  platform::MachineSettings replaySettings() const;

  platform::Machine& machine_;
  Program program_;
  platform::MachineSettings settings_;  // as the machine was made, but its files
  PowerOnFiles files_;
  std::vector<Key> history_;
  std::vector<std::uint16_t> queued_;        // keys for the start of the next refresh
  std::vector<std::uint16_t> keysWithSeek_;  // given while a seek is pending, for its target
  std::deque<std::uint16_t> held_;           // due, but the keyboard buffer was full
  LiveHooks* liveHooks_ = nullptr;
  platform::AudioSink* liveSink_ = nullptr;

  Moment target_ = Moment::refresh(0);
  std::optional<std::uint64_t> targetRefresh_ = 0;  // resolved; a flip's once it has returned
  std::optional<Moment> pendingSeek_;
  bool running_ = false;
  bool live_ = false;
  bool afterSeek_ = false;
  bool unwinding_ = false;  // a seek back is leaving the run: nothing more is done
  enum class LiveCall { None, Refresh, Flip };
  LiveCall inLiveCall_ = LiveCall::None;
  int powerOns_ = 0;

  std::uint64_t flipsTold_ = 0;
  std::vector<std::uint64_t> flipRefresh_;  // the refresh in progress when each flip returned
  std::int64_t samplesSeen_ = 0;            // samples the machine has rendered (while live)
  std::int64_t liveFirstSample_ = 0;
  std::vector<Chapter> chapters_;
};

}  // namespace tar::hostkit
