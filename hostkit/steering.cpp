#include "hostkit/steering.h"

#include <algorithm>
#include <vector>

#include "hostkit/moment.h"
#include "platform/refresh_rate.h"

namespace tar::hostkit {

Steering::Steering(Playback& playback, std::size_t ringRefreshes)
    : playback_(playback), ring_(ringRefreshes) {}

Steering::AtRefresh Steering::onRefresh(std::uint64_t refresh) {
  live_ = refresh;
  ringAt_.reset();
  seekAsked_ = false;
  switch (request_) {
    case Request::OneRefresh:
      request_ = Request::None;
      return {true, false};
    case Request::ToFlip:
      if (playback_.flip() > flipStepFrom_ || refresh >= flipStepUntil_) {
        request_ = Request::None;
        return {true, false};
      }
      return {false, true};
    case Request::None:
      break;
  }
  return {paused_, false};
}

void Steering::shown(std::uint64_t refresh, const platform::Picture* picture) {
  if (picture) {
    ring_.put(refresh, playback_.flip(), *picture);
  } else {
    ring_.putSameAsLatest(refresh, playback_.flip());
  }
}

std::uint64_t Steering::shownFlip() const {
  if (ringAt_) {
    if (const auto flips = ring_.flipsBefore(*ringAt_)) return *flips;
  }
  return playback_.flip();
}

std::string Steering::chapterShown() const {
  const std::uint64_t at = shownRefresh();
  std::string name;
  for (const Chapter& c : playback_.chapters()) {
    if (c.refresh <= at) name = c.name;
  }
  return name;
}

void Steering::goTo(std::uint64_t refresh) {
  if (refresh == live_) {
    ringAt_.reset();
  } else if (refresh < live_ && ring_.has(refresh)) {
    ringAt_ = refresh;
  } else {
    seek(refresh);
  }
}

void Steering::seek(std::uint64_t refresh) { seekTo(Moment::refresh(refresh)); }

void Steering::seekTo(Moment moment) {
  playback_.seekTo(moment);
  seekAsked_ = true;
  request_ = Request::None;
  ringAt_.reset();
  // Back: what the ring holds from there on is shown again as it comes.
  // (A flip still to come has no refresh yet; it lies ahead.)
  if (moment.clock == Moment::Clock::Flip && moment.count > playback_.flip()) return;
  const std::uint64_t refresh = moment.clock == Moment::Clock::Refresh
                                    ? moment.count
                                    : playback_.refreshShowing(moment.count);
  if (refresh <= live_) ring_.dropFrom(refresh);
}

void Steering::seekToShown() {
  if (ringAt_) seek(*ringAt_);
}

void Steering::apply(Control control) {
  const std::uint64_t now = shownRefresh();
  switch (control) {
    case Control::PlayPause:
      if (!paused_) {
        paused_ = true;
        return;
      }
      paused_ = false;
      request_ = Request::None;
      // Stepped back into the ring: the run goes on from the picture shown.
      if (ringAt_) seek(*ringAt_);
      return;
    case Control::Step:
      paused_ = true;
      if (ringAt_) {
        goTo(*ringAt_ + 1);
      } else {
        request_ = Request::OneRefresh;
      }
      return;
    case Control::StepBack:
      // Refresh 1 is the first shown: back from there is power-on, and that
      // shows refresh 1 again.
      paused_ = true;
      if (now > 1) goTo(now - 1);
      return;
    case Control::NextFlip: {
      paused_ = true;
      const std::uint64_t flip = shownFlip();
      if (flip < playback_.flip()) {
        goTo(playback_.refreshShowing(flip + 1));
      } else {
        request_ = Request::ToFlip;
        flipStepFrom_ = flip;
        flipStepUntil_ = live_ + kFlipStepLimit;
      }
      return;
    }
    case Control::PreviousFlip: {
      paused_ = true;
      const std::uint64_t flip = shownFlip();
      if (flip == 0) return;
      // Flips that returned within one refresh were never shown: the one
      // before is the latest shown before the picture shown first came.
      const std::uint64_t first = playback_.refreshShowing(flip);
      std::uint64_t before = flip - 1;
      while (before > 0 && playback_.refreshShowing(before) >= first) --before;
      goTo(playback_.refreshShowing(before));
      return;
    }
    case Control::Back: {
      const std::int64_t ns = platform::refreshStartNs(now) - kSeekStepNs;
      seek(ns > 0 ? refreshAtNs(ns) : 0);
      return;
    }
    case Control::Ahead:
      seek(refreshAtNs(platform::refreshStartNs(now) + kSeekStepNs));
      return;
    case Control::ChapterStart: {
      const std::vector<Chapter>& begun = playback_.chapters();
      const auto it = std::find_if(begun.rbegin(), begun.rend(),
                                   [now](const Chapter& c) { return c.refresh < now; });
      seek(it != begun.rend() ? it->refresh : 0);
      return;
    }
    case Control::NextChapter:
      // The chapters ahead as the run goes with its keys so far.
      if (const Chapter* next = chaptersAhead_.after(playback_, now)) seek(next->refresh);
      return;
    case Control::PowerOn:
      seek(0);
      return;
    case Control::Slower:
      speedShift_ = std::max(speedShift_ - 1, kSlowestShift);
      return;
    case Control::Faster:
      speedShift_ = std::min(speedShift_ + 1, kFastestShift);
      return;
  }
}

}  // namespace tar::hostkit
