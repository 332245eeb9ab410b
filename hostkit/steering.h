// The controls a host puts on the playback: pause, steps by refresh and by
// flip, seeks by time, by chapter and to power-on, and the speed. Steps back
// within the last few seconds shown come from a ring of their pictures, at
// once; further back, and every seek, the playback replays. The host tells
// each live refresh it shows and asks whether to hold it; it draws the
// picture of shownRefresh() and paces refreshes by speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "hostkit/picture_ring.h"
#include "hostkit/playback.h"
#include "hostkit/run_chapters.h"

namespace tar::hostkit {

enum class Control {
  PlayPause,     // pauses, or plays on from the picture shown
  Step,          // one refresh on (paused)
  StepBack,      // one refresh back (paused)
  NextFlip,      // on to the next new picture: the refresh that shows the next flip (paused)
  PreviousFlip,  // back to the refresh that showed the flip before the one shown (paused)
  Back,          // 5 s back
  Ahead,         // 5 s on
  ChapterStart,  // the start of the chapter shown, or of the one before when at it
  NextChapter,   // the start of the next chapter
  PowerOn,       // back to power-on
  Slower,        // half the speed, down to 1/8x
  Faster,        // twice the speed, up to 8x
};

class Steering {
 public:
  // Left and Right seek this far.
  static constexpr std::int64_t kSeekStepNs = 5'000'000'000;
  // The ring holds this many refreshes' pictures (3 s).
  static constexpr std::size_t kRingRefreshes = 210;
  // The speed is 2 to this power: 1/8x to 8x.
  static constexpr int kSlowestShift = -3, kFastestShift = 3;
  // A step to the next flip ends here when no flip comes (the device
  // prompt, a text screen): this many refreshes on (5 s).
  static constexpr std::uint64_t kFlipStepLimit = 350;
  // The chapters ahead are looked for this many refreshes ahead (about two
  // minutes: the show's passes repeat, each half a minute); the step to
  // the next chapter looks further when none is known there.
  static constexpr std::uint64_t kChapterLookAhead = 8'000;

  explicit Steering(Playback& playback, std::size_t ringRefreshes = kRingRefreshes);

  // A live refresh has begun (the program stands at its start): whether the
  // host holds it (paused, nothing asked), and whether the host is rushing
  // to a flip (nothing need be shown or paced until the step ends).
  struct AtRefresh {
    bool hold = false;
    bool rush = false;
  };
  AtRefresh onRefresh(std::uint64_t refresh);
  // The picture of the live refresh, as the host rendered it (or, with
  // `picture` null, the same as the refresh before); before the host draws
  // or holds it.
  void shown(std::uint64_t refresh, const platform::Picture* picture);

  void apply(Control control);
  // A key for the program is about to be given (Playback::press): shown
  // from the ring, the run first goes back to that picture, and the key
  // enters at the start of its refresh.
  void beforeKey() { seekToShown(); }
  // Shown from the ring, the run goes back to that picture (by replay), so
  // that the machine stands at the refresh shown.
  void seekToShown();
  // A seek to `moment` (a host's timeline), keeping the pause as it is.
  void seekTo(Moment moment);

  // While holding: true once the run is to go on (playing, a step beyond
  // the ring, a seek asked).
  bool goesOn() const { return !paused_ || request_ != Request::None || seekAsked_; }
  // A seek has been asked since the last live refresh.
  bool seekAsked() const { return seekAsked_; }

  // The refresh whose picture is shown: the live one, or one of the ring
  // while stepped back into it.
  std::uint64_t shownRefresh() const { return ringAt_.value_or(live_); }
  // Its picture (null when the host has not rendered it).
  const platform::Picture* shownPicture() { return ring_.picture(shownRefresh()); }
  // The flips returned before the refresh shown.
  std::uint64_t shownFlip() const;
  bool paused() const { return paused_; }
  int speedShift() const { return speedShift_; }
  // The name of the chapter shown ("" before the first).
  std::string chapterShown() const;

  const PictureRing& ring() const { return ring_; }
  // The chapters ahead, as the step to the next chapter last found them;
  // a host's timeline can show them (update() looks again when stale).
  RunChapters& chaptersAhead() { return chaptersAhead_; }
  const Playback& playback() const { return playback_; }

 private:
  enum class Request { None, OneRefresh, ToFlip };

  // Shows `refresh`: from the ring when it is there (and before the live
  // refresh), by a seek otherwise.
  void goTo(std::uint64_t refresh);
  void seek(std::uint64_t refresh);

  Playback& playback_;
  PictureRing ring_;
  RunChapters chaptersAhead_{kChapterLookAhead};
  std::uint64_t live_ = 0;               // the live refresh
  std::optional<std::uint64_t> ringAt_;  // the refresh shown from the ring, behind the live one
  bool paused_ = false;
  bool seekAsked_ = false;
  Request request_ = Request::None;
  std::uint64_t flipStepFrom_ = 0;  // flips returned when a step to the next flip began
  std::uint64_t flipStepUntil_ = 0;
  int speedShift_ = 0;
};

}  // namespace tar::hostkit
