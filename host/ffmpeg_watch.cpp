// Watching the encoder's child, for every system (starting it and its
// pipes are in posix/ and windows/ffmpeg_pipe.cpp): how long it has been
// idle, when a signal cuts the wait short, how a failure is told, and the
// end of a recording.
#include <chrono>

#include "host/ffmpeg_pipe.h"
#include "host/interrupt_signals.h"

namespace tar::host {

namespace {

// After a signal: the encoder's time to take what is queued and end while
// it works, and while it does nothing.
constexpr std::int64_t kAfterSignalNs = 20'000'000'000;
constexpr std::int64_t kIdleAfterSignalNs = 1'500'000'000;
// How long a child that has stopped reading (its pipes closed) has to end.
constexpr std::int64_t kEndingNs = 2'000'000'000;
// An encoder idle this long beside a full disk has failed.
constexpr std::int64_t kIdleOnFullDiskNs = 2'000'000'000;

}  // namespace

std::int64_t FfmpegPipe::nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string FfmpegPipe::secondsText(std::int64_t ns) {
  const std::int64_t tenths = ns / 100'000'000;
  return (tenths >= 10 ? std::to_string(tenths / 10) : "0." + std::to_string(tenths)) + " s";
}

bool FfmpegPipe::stalled(std::int64_t idle) const {
  return idle > std::chrono::nanoseconds(settings_.stallLimit).count() ||
         (idle > kIdleOnFullDiskNs && diskFull());
}

std::int64_t FfmpegPipe::idleNs() {
  const long ticks = cpuTicks();
  const std::int64_t now = nowNs();
  if (ticks != lastTicks_) {
    lastTicks_ = ticks;
    progressNs_ = now;
  }
  return now - progressNs_;
}

bool FfmpegPipe::cutShort(std::int64_t idle) {
  const InterruptSignals* signals = settings_.signals;
  if (!signals || signals->count() == 0) return false;
  if (signalSeenNs_ < 0) signalSeenNs_ = nowNs();
  return signals->count() > 1 || nowNs() - signalSeenNs_ > kAfterSignalNs ||
         idle > kIdleAfterSignalNs;
}

std::optional<FfmpegPipe::Pumped> FfmpegPipe::afterIdleWait(bool drain) {
  if (waitForChild(0)) return fail(""), Pumped::Failed;
  const std::int64_t idle = idleNs();
  if (settings_.signals && settings_.signals->count() > 0 && (!drain || cutShort(idle))) {
    return Pumped::Cut;
  }
  // An encoder idle beside a full disk is not waiting for anything.
  if (stalled(idle)) {
    return fail("ffmpeg took nothing and did nothing for " + secondsText(idle)), Pumped::Failed;
  }
  return std::nullopt;
}

bool FfmpegPipe::fail(const std::string& what) {
  closePipes();
  if (!error_.empty()) return false;
  // A child that has stopped reading is ending: its status says why.
  const std::int64_t until = nowNs() + kEndingNs;
  bool ended = waitForChild(0);
  while (!ended && nowNs() < until && !cutShort(0)) ended = waitForChild(10);
  stopChild();
  const std::string how = ended ? howItEnded() : "it was stopped";
  if (what.empty()) {
    error_ =
        ended ? how : "ffmpeg stopped reading before the recording was complete; it was stopped";
  } else {
    error_ = how.empty() ? what : what + "; " + how;
  }
  if (error_.empty()) error_ = "ffmpeg ended before the recording was complete";
  // What ffmpeg says of a full disk is in its own line above; this names it.
  if (diskFull()) error_ = "the disk is full; " + error_;
  return false;
}

bool FfmpegPipe::finish() {
  bool cut = false;
  if (pipesOpen()) cut = pump(0, true) == Pumped::Cut;
  if (!error_.empty()) return false;
  closePipes();
  // Its input has ended: it encodes what it holds and writes the file's end.
  progressNs_ = nowNs();
  lastTicks_ = cpuTicks();
  while (!cut && !waitForChild(0)) {
    const std::int64_t idle = idleNs();
    if (cutShort(idle)) {
      cut = true;
    } else if (stalled(idle)) {
      return fail("ffmpeg did nothing for " + secondsText(idle) + " after its input ended");
    } else {
      waitForChild(kPollMs / 5);
    }
  }
  if (cut) {
    stopChild();
    error_ = "ffmpeg had not finished when the run was ended by " +
             std::string(signalName(settings_.signals->received())) +
             " and was stopped; the recording is incomplete";
    return false;
  }
  return endedWell() || fail("");
}

}  // namespace tar::host
