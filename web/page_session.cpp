#include "web/page_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "hostkit/geometry.h"
#include "hostkit/key_names.h"
#include "hostkit/moment.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/refresh_rate.h"
#include "platform/vga.h"
#include "web/page_bridge.h"
#include "web/page_view.h"

namespace tar::web {
namespace {

// Behind the page's clock by more than this, the run stops catching up and
// goes on from where it stands (a slow machine, a busy page).
constexpr double kMaxLagMs = 250;

// The steering's control a command of the page's keys and buttons asks for.
std::optional<hostkit::Control> controlFor(std::string_view command) {
  using hostkit::Control;
  static constexpr struct {
    std::string_view command;
    Control control;
  } kControls[] = {
      {"pause", Control::PlayPause},
      {"step", Control::Step},
      {"back", Control::StepBack},
      {"next-flip", Control::NextFlip},
      {"previous-flip", Control::PreviousFlip},
      {"back-5s", Control::Back},
      {"ahead-5s", Control::Ahead},
      {"previous-chapter", Control::ChapterStart},
      {"next-chapter", Control::NextChapter},
      {"home", Control::PowerOn},
      {"slower", Control::Slower},
      {"faster", Control::Faster},
  };
  for (const auto& c : kControls) {
    if (c.command == command) return c.control;
  }
  return std::nullopt;
}

}  // namespace

PageSession::PageSession(const PageOptions& options, std::filesystem::path answerFile,
                         bool keepAnswer, int device)
    : options_(options),
      answerFile_(std::move(answerFile)),
      keepAnswer_(keepAnswer),
      device_(device) {}

void PageSession::setPlayback(hostkit::Playback* playback) {
  playback_ = playback;
  // The window's ring, 3 s of pictures: a box scene fills it with 13 MB,
  // which with the rest of the run stays within the memory the page
  // reserves at its start (bench/web/ring.mjs).
  steering_ = std::make_unique<hostkit::Steering>(*playback);
}

double PageSession::speed() const { return std::ldexp(1.0, steering_->speedShift()); }

bool PageSession::draw(const platform::Picture& picture, bool force) {
  if (!force && picture.width == shownWidth_ && picture.miscOutput == shownMisc_ &&
      picture.rgb == shownRgb_) {
    return false;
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
  return true;
}

void PageSession::takePageKeys(platform::Machine& machine) {
  // Keys typed faster than the program reads them wait in the page's queue
  // while the keyboard buffer is full, rather than being lost. Each enters
  // the input history at the refresh it is given in.
  platform::Bios& bios = machine.bios();
  char name[16];
  while (bios.keysWaiting() < platform::Bios::kKeyBufferSize && pageTakeKey(name, sizeof name)) {
    if (const auto code = hostkit::keyCodeForName(name)) {
      // At a picture of the ring, the run goes back there first.
      steering_->beforeKey();
      playback_->press(*code);
      historyChanged_ = true;
    }
  }
}

void PageSession::takeCommands(platform::Machine& machine) {
  char text[64];
  while (pageTakeCommand(text, sizeof text)) command(machine, text);
}

void PageSession::command(platform::Machine& machine, std::string_view text) {
  const int speedBefore = steering_->speedShift();
  if (const auto control = controlFor(text)) {
    steering_->apply(*control);
  } else if (text.starts_with("seek ")) {
    if (const auto moment = hostkit::parseMoment(text.substr(5)).moment) {
      steering_->seekTo(*moment);
    }
  }
  // The panels show the machine as it stands: with them open, a picture of
  // the ring is gone back to by replay.
  if (panelsOpen_) steering_->seekToShown();
  if (steering_->speedShift() != speedBefore) {
    // Away from real time the page plays no sound; back at it, the sound
    // starts again from the samples of the moment.
    handOverAudio();
    pageSoundBreak();
    restartClock(machine);
  }
  // A step to the next chapter may have looked for those ahead again.
  if (steering_->chaptersAhead().looks() != chapterLooksTold_) tellChapters();
  tellPlayback();
}

void PageSession::tellPlayback() {
  const bool paused = steering_->paused() && !rushing_;
  if (paused == toldPaused_ && speed() == toldSpeed_) return;
  toldPaused_ = paused;
  toldSpeed_ = speed();
  pagePlayback(paused, toldSpeed_);
}

void PageSession::tellProgress(platform::Machine& machine) {
  // Stepped back into the ring, the page shows that refresh.
  const std::uint64_t refresh = steering_->shownRefresh();
  const bool live = refresh == machine.vga().refreshCount();
  pageProgress(static_cast<double>(live ? machine.flipCount() : steering_->shownFlip()),
               static_cast<double>(refresh),
               static_cast<double>(live ? machine.now() : platform::refreshStartNs(refresh)) / 1e6);
}

void PageSession::tellHistory() {
  historyChanged_ = false;
  pageHistory(hostkit::formatKeySchedule(playback_->history()).c_str(), device_);
}

void PageSession::lookForChapters() {
  // The run as the history has it, some way ahead, to its end or to a wait
  // for a key the history does not give.
  if (steering_->chaptersAhead().update(*playback_)) tellChapters();
}

void PageSession::tellChapters() {
  const hostkit::RunChapters& ahead = steering_->chaptersAhead();
  chapterLooksTold_ = ahead.looks();
  std::string lines = std::to_string(ahead.until()) + '\n';
  for (const hostkit::Chapter& c : ahead.chapters()) {
    lines += std::to_string(c.refresh) + ' ' + std::to_string(c.flip) + ' ' + c.name + '\n';
  }
  pageChapters(lines.c_str());
}

bool PageSession::chapterAhead() const {
  const std::vector<hostkit::Chapter>& known = steering_->chaptersAhead().chapters();
  return std::any_of(known.begin(), known.end(),
                     [&](const hostkit::Chapter& c) { return c.refresh > playback_->refresh(); });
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
      baseWallMs_ + static_cast<double>(machine.now() - baseEmulatedNs_) / 1e6 / speed();
  if (now - due > kMaxLagMs) restartClock(machine);
  // A hidden page pauses the run inside the sleep: the time it stood still
  // is skipped, so the run goes on from the same refresh without catching up.
  baseWallMs_ += pageSleep(std::max(0.0, due - now));
}

void PageSession::showPanels(const platform::Machine& machine) {
  if (view_ == nullptr) return;
  panelsOpen_ = pagePanelsOpen();
  if (!panelsOpen_) return;
  view_->gather(machine);
  pagePanels(*view_);
}

void PageSession::showSteered(platform::Machine& machine) {
  tellProgress(machine);
  pageChapter(steering_->chapterShown().c_str());
  if (const platform::Picture* picture = steering_->shownPicture()) {
    if (draw(*picture, false)) liveShown_ = false;
  }
}

void PageSession::holdPaused(platform::Machine& machine) {
  // What was made before the pause is given (and counted); what is queued
  // for the output is dropped, so that the sound stops with the picture.
  handOverAudio();
  pageSoundBreak();
  tellPlayback();
  pageMemory(static_cast<double>(steering_->ring().bytes()));
  lookForChapters();
  std::uint64_t shown = steering_->shownRefresh();
  while (!steering_->goesOn()) {
    pageWaitForCommand();
    // The panels opened while held are handed the refresh held (at a
    // picture of the ring, once the run has gone back there); closed, the
    // steps among the ring's pictures need no replay again.
    if (view_ != nullptr && pagePanelsOpen() != panelsOpen_) {
      if (panelsOpen_) {
        panelsOpen_ = false;
      } else if (steering_->shownRefresh() == machine.vga().refreshCount()) {
        showPanels(machine);
      } else {
        panelsOpen_ = true;
        steering_->seekToShown();
      }
    }
    takePageKeys(machine);
    takeCommands(machine);
    if (historyChanged_) tellHistory();
    // A step within the ring: its picture at once.
    if (!steering_->goesOn() && steering_->shownRefresh() != shown) {
      shown = steering_->shownRefresh();
      showSteered(machine);
    }
  }
  tellPlayback();
  // The page's clock has gone on alone: the pacing starts again from here.
  restartClock(machine);
}

void PageSession::onLive(platform::Machine& machine, const hostkit::LiveStart& start) {
  // What the stretch before made is counted with it.
  handOverAudio();
  liveShown_ = false;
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
  // The replay tells no chapter and gives no sound: the panels take the
  // chapter the stretch begins in, and the trace starts again.
  if (view_ != nullptr) {
    view_->setChapter(it != begun.rend() ? it->name : "");
    if (start.afterSeek) view_->forgetSound();
  }
  restartClock(machine);
}

void PageSession::onChapter(platform::Machine&, std::string_view name) {
  pageChapter(std::string(name).c_str());
  if (view_ != nullptr) view_->setChapter(name);
}

void PageSession::onRefresh(platform::Machine& machine) {
  auto& vga = machine.vga();
  const std::uint64_t refresh = vga.refreshCount();
  const hostkit::Steering::AtRefresh at = steering_->onRefresh(refresh);
  rushing_ = at.rush;
  tellProgress(machine);
  if (freezeNext_) {
    draw(vga.renderNow(), true);
    showPanels(machine);
    handOverAudio();
    throw Frozen{};
  }
  if (keepAnswer_) keepAnswer();
  if (!started_) {
    // The first picture, under the page's "click or press a key to start".
    const platform::Picture& picture = vga.renderNow();
    steering_->shown(refresh, &picture);
    draw(picture, true);
    liveShown_ = true;
    showPanels(machine);
    if (historyChanged_) tellHistory();
    if (options_.fastRefreshes == 0) {
      // The picture and the start overlay are shown before the chapters are
      // looked for.
      pageOfferStart();
      pageNextFrame();
      lookForChapters();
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
  if (options_.fastRefreshes == 0 && !chapterAhead() &&
      !steering_->chaptersAhead().current(*playback_)) {
    lookForChapters();
  }
  takeCommands(machine);
  // A seek leaves this refresh for its moment.
  if (steering_->seekAsked()) return;
  const bool hold = !steering_->goesOn();
  tellPlayback();
  if (options_.fastRefreshes > 0 && !hold) {
    // The program ends in text mode, and the picture of its last refresh is
    // the one that stays on the page: text screens are rendered every time.
    // The ring keeps what is drawn.
    liveShown_ = false;
    const bool text = machine.bios().videoMode() == platform::Bios::kTextMode;
    if (text) vga.renderNow();
    if (++refreshesSinceFrame_ < options_.fastRefreshes) return;
    refreshesSinceFrame_ = 0;
    const platform::Picture& picture = text ? vga.picture() : vga.renderNow();
    steering_->shown(refresh, &picture);
    draw(picture, false);
    showPanels(machine);
    if (historyChanged_) tellHistory();
    handOverAudio();
    pageNextFrame();
    return;
  }
  // Every refresh goes into the ring (one the same as the refresh before
  // shares its picture); on the way to a flip nothing is drawn or paced.
  const platform::Picture& picture = vga.renderNow();
  const bool same = liveShown_ && picture.width == shownWidth_ &&
                    picture.miscOutput == shownMisc_ && picture.rgb == shownRgb_;
  steering_->shown(refresh, same ? nullptr : &picture);
  if (at.rush) {
    liveShown_ = false;
    return;
  }
  if (!same) draw(picture, false);
  liveShown_ = true;
  showPanels(machine);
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
  if (panelsOpen_) view_->heard(samples);
  // Paced, what comes before the start is not played; under ?fast the page
  // only counts the samples (and checks them against the native program's).
  // Away from real time the page is silent.
  if ((options_.fastRefreshes == 0 && !started_) || steering_->speedShift() != 0) return;
  audio_.insert(audio_.end(), samples.begin(), samples.end());
}

void PageSession::showLastPicture(platform::Machine& machine) {
  pageProgress(static_cast<double>(machine.flipCount()),
               static_cast<double>(machine.vga().refreshCount()),
               static_cast<double>(machine.now()) / 1e6);
  draw(machine.vga().picture(), false);
  showPanels(machine);
  handOverAudio();
}

}  // namespace tar::web
