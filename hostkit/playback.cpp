#include "hostkit/playback.h"

#include <algorithm>
#include <utility>

#include "hostkit/key_schedule.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/refresh_rate.h"
#include "platform/vga.h"

namespace tar::hostkit {
namespace {

// Thrown out of the program's run by a seek back; caught by Playback::run
// alone.
struct PowerOnAgain {};

// The headless pre-run of chaptersUntil: the history's keys at their flips
// and refreshes, the chapters noted, and an end at the bound.
class ChapterScout final : public platform::HostHooks {
 public:
  struct Stop {};

  ChapterScout(std::vector<ScheduledKey> keys, std::uint64_t untilRefresh)
      : keys_(std::move(keys)), schedule_(keys_), until_(untilRefresh) {}

  void powerOn(platform::Machine& machine) {
    schedule_.press(0, machine.bios());
    schedule_.pressAtRefresh(0, machine.bios());
  }
  void onRefresh(platform::Machine& machine) override {
    const std::uint64_t refresh = machine.vga().refreshCount();
    if (refresh > until_) throw Stop{};
    schedule_.pressAtRefresh(refresh, machine.bios());
  }
  void onFlip(platform::Machine& machine, std::uint32_t) override {
    schedule_.press(machine.flipCount(), machine.bios());
  }
  bool onKeyWait(platform::Machine& machine) override {
    if (schedule_.pressHeld(machine.bios())) return true;
    // Time goes on while a key of a refresh is still to come (no flip comes
    // while the program waits).
    const std::uint64_t refresh = machine.vga().refreshCount();
    return std::any_of(keys_.begin(), keys_.end(),
                       [&](const ScheduledKey& k) { return k.refresh && *k.refresh > refresh; });
  }
  void onConsoleOutput(std::string_view) override {}
  void onWarning(std::string_view) override {}
  void onErrorOutput(std::string_view) override {}
  void onChapter(platform::Machine& machine, std::string_view name) override {
    const std::uint64_t refresh = machine.vga().refreshCount() + 1;
    if (refresh <= until_) chapters.push_back({std::string(name), refresh, machine.flipCount()});
  }

  std::vector<Chapter> chapters;

 private:
  std::vector<ScheduledKey> keys_;
  KeySchedule schedule_;
  std::uint64_t until_;
};

}  // namespace

namespace {

std::shared_ptr<platform::DosFolder> currentFolder(const platform::MachineSettings& settings) {
  if (settings.files) return settings.files;
  return platform::makeHostFolder(settings.currentDirectory.string());
}

}  // namespace

Playback::Playback(platform::Machine& machine, Program program, std::vector<ScheduledKey> history)
    : machine_(machine),
      program_(std::move(program)),
      settings_(machine.settings()),
      files_(currentFolder(settings_)) {
  for (ScheduledKey& k : history) history_.push_back({std::move(k), std::nullopt});
}

Playback::~Playback() {
  if (machine_.hostHooks() == this) machine_.setHostHooks(nullptr);
  machine_.setAudioSink(nullptr);
}

void Playback::setLive(LiveHooks* hooks, platform::AudioSink* sink) {
  liveHooks_ = hooks;
  liveSink_ = sink;
}

void Playback::startAt(Moment moment) {
  target_ = moment;
  targetRefresh_.reset();
  if (moment.clock == Moment::Clock::Refresh) targetRefresh_ = moment.count;
  if (moment.clock == Moment::Clock::Flip && moment.count == 0) targetRefresh_ = 0;
}

std::uint64_t Playback::refresh() const { return machine_.vga().refreshCount(); }
std::uint64_t Playback::flip() const { return flipsTold_; }

std::vector<ScheduledKey> Playback::history() const {
  std::vector<ScheduledKey> keys;
  for (const Key& k : history_) keys.push_back(k.key);
  return keys;
}

void Playback::run() {
  running_ = true;
  struct NotRunning {
    bool& flag;
    ~NotRunning() { flag = false; }
  } notRunning{running_};
  for (;;) {
    try {
      powerOn();
      program_(machine_);
      return;
    } catch (const PowerOnAgain&) {
      unwinding_ = false;
    }
  }
}

platform::MachineSettings Playback::replaySettings() const {
  platform::MachineSettings settings = settings_;
  settings.files = files_.replay();
  return settings;
}

void Playback::powerOn() {
  if (powerOns_ == 0) {
    platform::MachineSettings settings = settings_;
    settings.files = files_.firstRun();
    machine_.powerCycle(settings);
  } else {
    machine_.powerCycle(replaySettings());
  }
  ++powerOns_;
  live_ = false;
  flipsTold_ = 0;
  flipRefresh_.assign(1, 0);
  chapters_.clear();
  queued_.clear();
  held_.clear();
  for (Key& k : history_) k.enteredAt.reset();
  machine_.setHostHooks(this);
  attachSound();
  takeDue(std::uint64_t{0}, 0);
  pressHeld();
  if (targetRefresh_ == 0u) goLive();
}

// The one place that decides what the sound devices do while the run is
// replayed: nothing listens, so nothing is synthesised (the devices still
// step through their state). As the run goes live the playback listens: the
// machine gives a sink set at any refresh exactly the samples one set at
// power-on would have had from there (it warms the synthesis up itself), so
// the samples from the live refresh on are exact. The machine has rendered
// up to the start of the refresh in progress; the live sink gets them from
// the first sample not before it.
void Playback::attachSound() {
  const bool listen = live_ && liveSink_ != nullptr;
  if (listen) {
    const std::int64_t ns = platform::refreshStartNs(machine_.vga().refreshCount());
    samplesSeen_ = ns * platform::kAudioRateHz / 1'000'000'000;
  }
  machine_.setAudioSink(listen ? this : nullptr);
}

// The keys of the history due at a flip (flip 0: power-on) or at the start
// of a refresh go behind those held back, in the history's order; true when
// there were any.
bool Playback::takeDue(std::optional<std::uint64_t> flip, std::uint64_t refresh) {
  bool any = false;
  for (Key& k : history_) {
    if (k.enteredAt) continue;
    const bool due =
        k.key.refresh ? !flip && *k.key.refresh == refresh : flip && k.key.flip == *flip;
    // Flip 0 is power-on, and so is refresh 0.
    const bool atPowerOn = flip == 0u && refresh == 0 && k.key.refresh == 0u;
    if (!due && !atPowerOn) continue;
    k.enteredAt = refresh;
    held_.push_back(k.key.code);
    any = true;
  }
  return any;
}

// What is held back enters as far as the keyboard buffer takes it; true
// when anything entered.
bool Playback::pressHeld() {
  bool entered = false;
  while (!held_.empty() && machine_.bios().pushKey(held_.front())) {
    held_.pop_front();
    entered = true;
  }
  return entered;
}

void Playback::goLive() {
  live_ = true;
  const std::uint64_t refresh = machine_.vga().refreshCount();
  if (afterSeek_) {
    // The future is whatever happens next: keys not yet given are dropped,
    // and those given with the seek enter here, at the start of this
    // refresh.
    std::erase_if(history_, [](const Key& k) { return !k.enteredAt; });
    for (const std::uint16_t code : std::exchange(keysWithSeek_, {})) {
      history_.push_back({{0, code, refresh}, refresh});
      held_.push_back(code);
    }
    pressHeld();
  }
  attachSound();
  liveFirstSample_ = platform::firstTickOfRefresh(refresh, platform::kAudioRateHz);
  const LiveStart start{refresh, flipsTold_, liveFirstSample_, afterSeek_};
  afterSeek_ = false;
  if (liveHooks_ != nullptr) {
    liveHooks_->onLive(machine_, start);
    afterLiveCall();
  }
}

void Playback::afterLiveCall() {
  if (!pendingSeek_) return;
  const Moment moment = *pendingSeek_;
  pendingSeek_.reset();
  beginSeek(moment);
}

std::uint64_t Playback::refreshShowingFlip(std::uint64_t flip) const {
  return flip == 0 ? 0 : flipRefresh_[flip] + 1;
}

void Playback::seekTo(Moment moment) {
  if (!running_) {
    startAt(moment);
    return;
  }
  pendingSeek_ = moment;
}

void Playback::beginSeek(Moment moment) {
  const std::uint64_t now = machine_.vga().refreshCount();
  const bool ahead =
      moment.clock == Moment::Clock::Refresh ? moment.count > now : moment.count > flipsTold_;
  afterSeek_ = true;
  if (ahead) {
    // On from here, replaying.
    live_ = false;
    attachSound();
    startAt(moment);
    return;
  }
  // Back: the keys entered up to the moment stay, and the PC starts again.
  const std::uint64_t target =
      moment.clock == Moment::Clock::Refresh ? moment.count : refreshShowingFlip(moment.count);
  std::erase_if(history_, [target](const Key& k) {
    if (!k.enteredAt) return true;
    // A key of a refresh enters at its start; one of a flip inside the
    // refresh in progress, after that refresh's picture.
    return k.key.refresh ? *k.enteredAt > target : *k.enteredAt >= target;
  });
  startAt(Moment::refresh(target));
  unwinding_ = true;
  live_ = false;
  throw PowerOnAgain{};
}

void Playback::onRefresh(platform::Machine& machine) {
  if (unwinding_) return;
  const std::uint64_t refresh = machine.vga().refreshCount();
  // Held keys wait for a flip, unless this refresh has keys of its own.
  bool due = takeDue(std::nullopt, refresh);
  for (const std::uint16_t code : queued_) {
    history_.push_back({{0, code, refresh}, refresh});
    held_.push_back(code);
    due = true;
  }
  queued_.clear();
  if (due) pressHeld();
  if (!live_) {
    if (!targetRefresh_ || refresh < *targetRefresh_) {
      if (liveHooks_ != nullptr) liveHooks_->onReplayRefresh();
      return;
    }
    goLive();
  }
  if (liveHooks_ == nullptr) return;
  inLiveCall_ = LiveCall::Refresh;
  liveHooks_->onRefresh(machine);
  inLiveCall_ = LiveCall::None;
  afterLiveCall();
}

void Playback::onFlip(platform::Machine& machine, std::uint32_t pageOffset) {
  if (unwinding_) return;
  flipsTold_ = machine.flipCount();
  const std::uint64_t refresh = machine.vga().refreshCount();
  if (flipRefresh_.size() <= flipsTold_) flipRefresh_.resize(flipsTold_ + 1, refresh);
  flipRefresh_[flipsTold_] = refresh;
  takeDue(flipsTold_, refresh);
  pressHeld();
  if (!live_) {
    if (target_.clock == Moment::Clock::Flip && !targetRefresh_ && flipsTold_ >= target_.count) {
      targetRefresh_ = refresh + 1;
    }
    return;
  }
  if (liveHooks_ == nullptr) return;
  inLiveCall_ = LiveCall::Flip;
  liveHooks_->onFlip(machine, pageOffset);
  inLiveCall_ = LiveCall::None;
  afterLiveCall();
}

void Playback::onStartAddressWritten(platform::Machine& machine) {
  if (unwinding_ || !live_ || liveHooks_ == nullptr) return;
  liveHooks_->onStartAddressWritten(machine);
  afterLiveCall();
}

bool Playback::onKeyWait(platform::Machine& machine) {
  if (unwinding_) return false;
  // Keys held back by a full buffer come first, in a replay as live.
  if (pressHeld()) return true;
  // A key of a refresh still to come comes with time, in a replay as live.
  const bool keyAhead = std::any_of(history_.begin(), history_.end(),
                                    [](const Key& k) { return !k.enteredAt && k.key.refresh; });
  if (!live_) {
    // While such a key is to come, or the start is a refresh (it comes with
    // time), the replay goes on; a flip that cannot come without a key the
    // history lacks makes this the live moment.
    if (keyAhead || targetRefresh_) return true;
    goLive();
  }
  if (liveHooks_ == nullptr) return keyAhead;
  const bool goOn = liveHooks_->onKeyWait(machine);
  afterLiveCall();
  return goOn || keyAhead;
}

void Playback::onConsoleOutput(std::string_view utf8) {
  if (live_ && liveHooks_ != nullptr) liveHooks_->onConsoleOutput(utf8);
}

void Playback::onWarning(std::string_view text) {
  // A warning about the run is told once: in the first power-on's run.
  if ((live_ || powerOns_ == 1) && liveHooks_ != nullptr) liveHooks_->onWarning(text);
}

void Playback::onErrorOutput(std::string_view utf8) {
  if (live_ && liveHooks_ != nullptr) liveHooks_->onErrorOutput(utf8);
}

void Playback::onChapter(platform::Machine& machine, std::string_view name) {
  if (unwinding_) return;
  chapters_.push_back({std::string(name), machine.vga().refreshCount() + 1, machine.flipCount()});
  if (live_ && liveHooks_ != nullptr) liveHooks_->onChapter(machine, name);
}

void Playback::onAudio(std::span<const std::int16_t> samples) {
  const std::int64_t first = samplesSeen_;
  samplesSeen_ += static_cast<std::int64_t>(samples.size());
  if (unwinding_ || samplesSeen_ <= liveFirstSample_) return;
  const auto skip = static_cast<std::size_t>(std::max<std::int64_t>(liveFirstSample_ - first, 0));
  liveSink_->onAudio(samples.subspan(skip));
}

void Playback::press(std::uint16_t code) {
  if (pendingSeek_) {
    keysWithSeek_.push_back(code);
    return;
  }
  const std::uint64_t refresh = machine_.vga().refreshCount();
  switch (inLiveCall_) {
    case LiveCall::Refresh:
      history_.push_back({{0, code, refresh}, refresh});
      break;
    case LiveCall::Flip:
      history_.push_back({{flipsTold_, code, std::nullopt}, refresh});
      break;
    case LiveCall::None:
      queued_.push_back(code);
      return;
  }
  held_.push_back(code);
  pressHeld();
}

std::vector<Chapter> Playback::chaptersUntil(std::uint64_t untilRefresh) const {
  platform::Machine scout(replaySettings());
  ChapterScout hooks(history(), untilRefresh);
  scout.setHostHooks(&hooks);
  hooks.powerOn(scout);
  try {
    program_(scout);
  } catch (const ChapterScout::Stop&) {
  } catch (const platform::ProcessExit&) {
  } catch (const platform::NoMoreInput&) {
  }
  scout.setHostHooks(nullptr);
  return std::move(hooks.chapters);
}

}  // namespace tar::hostkit
