#include "web/page_session.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "hostkit/geometry.h"
#include "hostkit/key_names.h"
#include "hostkit/moment.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/refresh_rate.h"
#include "platform/vga.h"
#include "web/page_bridge.h"

namespace tar::web {
namespace {

// Behind the page's clock by more than this, the run stops catching up and
// goes on from where it stands (a slow machine, a busy page).
constexpr double kMaxLagMs = 250;
// Left and Right seek this far back or ahead.
constexpr std::int64_t kSeekStepNs = 5'000'000'000;
// The chapters are looked for this many refreshes ahead (about four
// minutes: longer than any part of the show, which never ends by itself).
constexpr std::uint64_t kChapterLookAhead = 16'000;
// The speeds [ and ] go between.
constexpr double kSlowest = 0.125;
constexpr double kFastest = 8;

}  // namespace

PageSession::PageSession(const PageOptions& options, std::filesystem::path answerFile,
                         bool keepAnswer, int device)
    : options_(options),
      answerFile_(std::move(answerFile)),
      keepAnswer_(keepAnswer),
      device_(device) {}

void PageSession::draw(const platform::Picture& picture, bool force) {
  if (!force && picture.width == shownWidth_ && picture.miscOutput == shownMisc_ &&
      picture.rgb == shownRgb_) {
    return;
  }
  const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
  rgba_.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    rgba_[i * 4 + 0] = picture.rgb[i * 3 + 0];
    rgba_[i * 4 + 1] = picture.rgb[i * 3 + 1];
    rgba_[i * 4 + 2] = picture.rgb[i * 3 + 2];
    rgba_[i * 4 + 3] = 255;
  }
  pageDraw(rgba_.data(), picture.width, picture.height,
           hostkit::monitorHeightFactor(picture.miscOutput));
  shownRgb_ = picture.rgb;
  shownWidth_ = picture.width;
  shownMisc_ = picture.miscOutput;
}

void PageSession::takePageKeys(platform::Machine& machine) {
  // Keys typed faster than the program reads them wait in the page's queue
  // while the keyboard buffer is full, rather than being lost. Each enters
  // the input history at the refresh it is given in.
  platform::Bios& bios = machine.bios();
  char name[16];
  while (bios.keysWaiting() < platform::Bios::kKeyBufferSize && pageTakeKey(name, sizeof name)) {
    if (const auto code = hostkit::keyCodeForName(name)) {
      playback_->press(*code);
      historyChanged_ = true;
      chaptersStale_ = true;
    }
  }
}

void PageSession::takeCommands(platform::Machine& machine) {
  char text[64];
  while (pageTakeCommand(text, sizeof text)) command(machine, text);
}

void PageSession::seekTo(hostkit::Moment moment) {
  // The playback goes there once this hook call has returned.
  playback_->seekTo(moment);
  seekAsked_ = true;
  runToFlip_ = 0;
}

void PageSession::command(platform::Machine& machine, std::string_view text) {
  const std::uint64_t now = playback_->refresh();
  if (text == "pause") {
    paused_ = !paused_ || runToFlip_ != 0;
    runToFlip_ = 0;
  } else if (text == "step") {
    paused_ = true;
    step_ = true;
    runToFlip_ = 0;
  } else if (text == "back") {
    // Refresh 1 is the first shown: back from there is power-on, and that
    // shows refresh 1 again.
    paused_ = true;
    if (now > 1) seekTo(hostkit::Moment::refresh(now - 1));
  } else if (text == "next-flip") {
    // On until the next new picture, which is then held.
    paused_ = true;
    runToFlip_ = playback_->flip() + 1;
  } else if (text == "previous-flip") {
    paused_ = true;
    const std::uint64_t flip = playback_->flip();
    seekTo(hostkit::Moment::flip(flip > 0 ? flip - 1 : 0));
  } else if (text == "back-5s") {
    const std::int64_t ns = platform::refreshStartNs(now) - kSeekStepNs;
    seekTo(hostkit::Moment::refresh(ns > 0 ? hostkit::refreshAtNs(ns) : 0));
  } else if (text == "ahead-5s") {
    seekTo(hostkit::Moment::refresh(
        hostkit::refreshAtNs(platform::refreshStartNs(now) + kSeekStepNs)));
  } else if (text == "previous-chapter") {
    // The start of the chapter shown, or of the one before when at it.
    const std::vector<hostkit::Chapter>& begun = playback_->chapters();
    const auto it = std::find_if(begun.rbegin(), begun.rend(),
                                 [now](const hostkit::Chapter& c) { return c.refresh < now; });
    seekTo(hostkit::Moment::refresh(it != begun.rend() ? it->refresh : 0));
  } else if (text == "next-chapter") {
    // The chapters ahead as the run goes with its keys so far.
    if (chaptersStale_) scoutChapters();
    for (const hostkit::Chapter& c : chapters_) {
      if (c.refresh > now) {
        seekTo(hostkit::Moment::refresh(c.refresh));
        break;
      }
    }
  } else if (text == "home") {
    seekTo(hostkit::Moment::refresh(0));
  } else if (text == "slower" || text == "faster") {
    const double speed = std::clamp(text == "faster" ? speed_ * 2 : speed_ / 2, kSlowest, kFastest);
    if (speed != speed_) {
      speed_ = speed;
      // Away from real time the page plays no sound; back at it, the sound
      // starts again from the samples of the moment.
      handOverAudio();
      pageSoundBreak();
      restartClock(machine);
    }
  } else if (text.starts_with("seek ")) {
    if (const auto moment = hostkit::parseMoment(text.substr(5)).moment) seekTo(*moment);
  }
  tellPlayback();
}

void PageSession::tellPlayback() { pagePlayback(paused_ && runToFlip_ == 0, speed_); }

void PageSession::tellHistory() {
  historyChanged_ = false;
  pageHistory(hostkit::formatKeySchedule(playback_->history()).c_str(), device_);
}

void PageSession::scoutChapters() {
  // The run as the history has it, some way ahead, to its end or to a wait
  // for a key the history does not give.
  scoutedUntil_ = playback_->refresh() + kChapterLookAhead;
  chapters_ = playback_->chaptersUntil(scoutedUntil_);
  chaptersStale_ = false;
  std::string lines = std::to_string(scoutedUntil_) + '\n';
  for (const hostkit::Chapter& c : chapters_) {
    lines += std::to_string(c.refresh) + ' ' + std::to_string(c.flip) + ' ' + c.name + '\n';
  }
  pageChapters(lines.c_str());
}

void PageSession::keepAnswer() {
  std::error_code ec;
  if (std::filesystem::file_size(answerFile_, ec) != 1 || ec) return;
  std::ifstream in(answerFile_, std::ios::binary);
  char byte = 0;
  if (!in.get(byte)) return;
  pageStoreDevice(static_cast<unsigned char>(byte));
  keepAnswer_ = false;
}

void PageSession::handOverAudio() {
  if (audio_.empty()) return;
  pageAudio(audio_.data(), static_cast<int>(audio_.size()));
  audio_.clear();
}

void PageSession::restartClock(platform::Machine& machine) {
  baseWallMs_ = pageNowMs();
  baseEmulatedNs_ = machine.now();
}

void PageSession::pace(platform::Machine& machine) {
  handOverAudio();
  const double now = pageNowMs();
  const double due =
      baseWallMs_ + static_cast<double>(machine.now() - baseEmulatedNs_) / 1e6 / speed_;
  if (now - due > kMaxLagMs) restartClock(machine);
  // A hidden page pauses the run inside the sleep: the time it stood still
  // is skipped, so the run goes on from the same refresh without catching up.
  baseWallMs_ += pageSleep(std::max(0.0, due - now));
}

void PageSession::holdPaused(platform::Machine& machine) {
  // What was made before the pause is given (and counted); what is queued
  // for the output is dropped, so that the sound stops with the picture.
  handOverAudio();
  pageSoundBreak();
  tellPlayback();
  if (chaptersStale_) scoutChapters();
  while (paused_ && !step_ && !seekAsked_ && runToFlip_ == 0) {
    pageWaitForCommand();
    takePageKeys(machine);
    takeCommands(machine);
    if (historyChanged_) tellHistory();
  }
  step_ = false;
  tellPlayback();
  // The page's clock has gone on alone: the pacing starts again from here.
  restartClock(machine);
}

void PageSession::onLive(platform::Machine& machine, const hostkit::LiveStart& start) {
  // What the stretch before made is counted with it.
  handOverAudio();
  seekAsked_ = false;
  runToFlip_ = 0;
  if (options_.freezeFlip && start.flip >= *options_.freezeFlip) freezeNext_ = true;
  pageLive(static_cast<double>(start.refresh), static_cast<double>(start.flip),
           static_cast<double>(start.firstSample), start.afterSeek);
  if (start.afterSeek) pageSoundBreak();
  historyChanged_ = true;
  const std::vector<hostkit::Chapter>& begun = playback_->chapters();
  const auto it = std::find_if(begun.rbegin(), begun.rend(), [&start](const hostkit::Chapter& c) {
    return c.refresh <= start.refresh;
  });
  pageChapter(it != begun.rend() ? it->name.c_str() : "");
  restartClock(machine);
}

void PageSession::onChapter(platform::Machine& machine, std::string_view name) {
  const std::uint64_t refresh = machine.vga().refreshCount() + 1;
  pageChapter(std::string(name).c_str());
  // After a key such as ESC the chapters ahead are others.
  const bool known = std::any_of(
      chapters_.begin(), chapters_.end(),
      [&](const hostkit::Chapter& c) { return c.refresh == refresh && c.name == name; });
  if (!known) chaptersStale_ = true;
}

void PageSession::onRefresh(platform::Machine& machine) {
  auto& vga = machine.vga();
  pageProgress(static_cast<double>(machine.flipCount()), static_cast<double>(vga.refreshCount()),
               static_cast<double>(machine.now()) / 1e6);
  if (freezeNext_) {
    draw(vga.renderNow(), true);
    handOverAudio();
    throw Frozen{};
  }
  if (keepAnswer_) keepAnswer();
  if (!started_) {
    // The first picture, under the page's "click or press a key to start".
    draw(vga.renderNow(), true);
    if (historyChanged_) tellHistory();
    if (options_.fastRefreshes == 0) {
      // The picture and the start overlay are shown before the chapters are
      // looked for.
      pageOfferStart();
      pageNextFrame();
      scoutChapters();
      pageWaitForStart();
    }
    started_ = true;
    tellPlayback();
    restartClock(machine);
    return;
  }
  takePageKeys(machine);
  // With no chapter known ahead (a key answered the device prompt, which the
  // pre-run stopped at), they are looked for at once.
  if (chaptersStale_ && options_.fastRefreshes == 0 &&
      std::none_of(chapters_.begin(), chapters_.end(),
                   [&](const hostkit::Chapter& c) { return c.refresh > playback_->refresh(); })) {
    scoutChapters();
  }
  takeCommands(machine);
  // A seek leaves this refresh for its moment.
  if (seekAsked_) return;
  // Half way to where the chapters were looked for, they are looked for
  // further at the next pause.
  if (playback_->refresh() + kChapterLookAhead / 2 > scoutedUntil_) chaptersStale_ = true;
  if (runToFlip_ != 0 && playback_->flip() >= runToFlip_) {
    runToFlip_ = 0;
    tellPlayback();
  }
  const bool hold = paused_ && runToFlip_ == 0;
  if (options_.fastRefreshes > 0 && !hold) {
    // The program ends in text mode, and the picture of its last refresh is
    // the one that stays on the page: text screens are rendered every time.
    const bool text = machine.bios().videoMode() == platform::Bios::kTextMode;
    if (text) vga.renderNow();
    if (++refreshesSinceFrame_ < options_.fastRefreshes) return;
    refreshesSinceFrame_ = 0;
    draw(text ? vga.picture() : vga.renderNow(), false);
    if (historyChanged_) tellHistory();
    handOverAudio();
    pageNextFrame();
    return;
  }
  draw(vga.renderNow(), false);
  if (historyChanged_) tellHistory();
  if (hold) {
    holdPaused(machine);
  } else {
    pace(machine);
  }
}

void PageSession::onFlip(platform::Machine& machine, std::uint32_t) {
  if (options_.freezeFlip == machine.flipCount()) freezeNext_ = true;
}

bool PageSession::onKeyWait(platform::Machine&) {
  // The page's keys come at the next refresh.
  return true;
}

void PageSession::onAudio(std::span<const std::int16_t> samples) {
  // Paced, what comes before the start is not played; under ?fast the page
  // only counts the samples (and checks them against the native program's).
  // Away from real time the page is silent.
  if ((options_.fastRefreshes == 0 && !started_) || speed_ != 1) return;
  audio_.insert(audio_.end(), samples.begin(), samples.end());
}

void PageSession::showLastPicture(platform::Machine& machine) {
  pageProgress(static_cast<double>(machine.flipCount()),
               static_cast<double>(machine.vga().refreshCount()),
               static_cast<double>(machine.now()) / 1e6);
  draw(machine.vga().picture(), false);
  handOverAudio();
}

}  // namespace tar::web
