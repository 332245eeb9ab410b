#include "web/page_session.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "hostkit/geometry.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "web/page_bridge.h"
#include "web/page_view.h"

namespace tar::web {
namespace {

// Behind the page's clock by more than this, the run stops catching up and
// goes on from where it stands (a slow machine, a busy page).
constexpr double kMaxLagMs = 250;

}  // namespace

PageSession::PageSession(const PageOptions& options, std::filesystem::path answerFile,
                         bool keepAnswer)
    : options_(options),
      answerFile_(std::move(answerFile)),
      keepAnswer_(keepAnswer),
      keys_(options.keys) {}

void PageSession::powerOn(platform::Machine& machine) {
  keys_.press(0, machine.bios());
  keys_.pressAtRefresh(0, machine.bios());
  if (options_.freezeFlip == 0u) freezeNext_ = true;
}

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
  // while the keyboard buffer is full, rather than being lost.
  platform::Bios& bios = machine.bios();
  char name[16];
  while (bios.keysWaiting() < platform::Bios::kKeyBufferSize && pageTakeKey(name, sizeof name)) {
    if (const auto code = hostkit::keyCodeForName(name)) bios.pushKey(*code);
  }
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

void PageSession::pace(platform::Machine& machine) {
  handOverAudio();
  const double now = pageNowMs();
  const double due = baseWallMs_ + static_cast<double>(machine.now() - baseEmulatedNs_) / 1e6;
  if (now - due > kMaxLagMs) {
    baseWallMs_ = now;
    baseEmulatedNs_ = machine.now();
  }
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

void PageSession::onRefresh(platform::Machine& machine) {
  const auto& vga = machine.vga();
  keys_.pressAtRefresh(vga.refreshCount(), machine.bios());
  pageProgress(static_cast<double>(machine.flipCount()), static_cast<double>(vga.refreshCount()));
  if (freezeNext_) {
    draw(vga.renderNow(), true);
    showPanels(machine);
    handOverAudio();
    throw Frozen{};
  }
  if (keepAnswer_) keepAnswer();
  if (!started_) {
    // The first picture, under the page's "click or press a key to start".
    draw(vga.renderNow(), true);
    showPanels(machine);
    if (options_.fastRefreshes == 0) pageWaitForStart();
    started_ = true;
    baseWallMs_ = pageNowMs();
    baseEmulatedNs_ = machine.now();
    return;
  }
  takePageKeys(machine);
  if (options_.fastRefreshes > 0) {
    // The program ends in text mode, and the picture of its last refresh is
    // the one that stays on the page: text screens are rendered every time.
    const bool text = machine.bios().videoMode() == platform::Bios::kTextMode;
    if (text) vga.renderNow();
    if (++refreshesSinceFrame_ < options_.fastRefreshes) return;
    refreshesSinceFrame_ = 0;
    draw(text ? vga.picture() : vga.renderNow(), false);
    showPanels(machine);
    handOverAudio();
    pageNextFrame();
    return;
  }
  draw(vga.renderNow(), false);
  showPanels(machine);
  pace(machine);
}

void PageSession::onFlip(platform::Machine& machine, std::uint32_t) {
  const std::uint64_t flip = machine.flipCount();
  keys_.press(flip, machine.bios());
  if (options_.freezeFlip == flip) freezeNext_ = true;
}

bool PageSession::onKeyWait(platform::Machine& machine) {
  // Keys of ?keys= held back by a full buffer; then the page's keys come at
  // the next refresh.
  keys_.pressHeld(machine.bios());
  return true;
}

void PageSession::onChapter(platform::Machine&, std::string_view name) {
  if (view_ != nullptr) view_->setChapter(name);
}

void PageSession::onAudio(std::span<const std::int16_t> samples) {
  if (panelsOpen_) view_->heard(samples);
  // Paced, what comes before the start is not played; under ?fast the page
  // only counts the samples (and checks them against the native program's).
  if (options_.fastRefreshes == 0 && !started_) return;
  audio_.insert(audio_.end(), samples.begin(), samples.end());
}

void PageSession::showLastPicture(platform::Machine& machine) {
  pageProgress(static_cast<double>(machine.flipCount()),
               static_cast<double>(machine.vga().refreshCount()));
  draw(machine.vga().picture(), false);
  showPanels(machine);
  handOverAudio();
}

}  // namespace tar::web
