#include "host/session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "host/interrupt_signals.h"
#include "host/pacer.h"
#include "host/page_export.h"
#include "host/palette_file.h"
#include "host/png_writer.h"
#include "host/recorder.h"
#include "host/window.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/machine_view.h"
#include "platform/refresh_rate.h"
#include "platform/vga.h"

namespace tar::host {
namespace {

constexpr std::size_t kPageBytes = 64000;
// Where the second page stands in the window (start address 3ED0h).
constexpr std::uint32_t kOtherPageOffset = 0x3ED0 * 4;

std::optional<std::int64_t> endOf(const Options& o) {
  if (!o.durationSeconds) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(*o.durationSeconds * 1e9));
}

}  // namespace

Session::Session(const Options& options, SessionParts parts)
    : options_(options),
      window_(parts.window),
      recorder_(parts.recorder),
      signals_(parts.signals),
      dump_(std::move(parts.flipDump)),
      drawnPage_(std::move(parts.drawnPage)),
      endNs_(endOf(options)),
      progress_(options.windowless() ? endOf(options) : std::nullopt, monotonicNs()) {
  for (const auto& s : options.screenshots) {
    if (s.refresh) {
      refreshShots_.emplace(*s.refresh, s.file);
    } else {
      shots_.emplace(s.flip, s.file);
    }
  }
  for (const auto& s : options.paletteExports) paletteExports_.emplace(s.flip, s.file);
  for (const auto& s : options.pageExports) pageExports_.emplace(s.flip, s.file);
  if (options.pngScale) pngScaler_ = std::make_unique<FrameScaler>(*options.pngScale);
  if (!options_.pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.pngDir, ec);
    if (ec) {
      throw HostFailure(options_.pngDir.string() + ": cannot create the folder (" + ec.message() +
                        ")");
    }
  }
}

Session::~Session() = default;

void Session::onLive(platform::Machine& machine, const hostkit::LiveStart& start) {
  if (start.afterSeek) return;
  // Flip numbers count from power-on: a stop at a flip that had returned
  // before the start is an end before anything is shown.
  if (options_.stopAfterFlips && options_.startAt && start.flip > *options_.stopAfterFlips) {
    throw EndBeforeStart{"--stop-after-flips " + std::to_string(*options_.stopAfterFlips) +
                         " comes before --start-at " + hostkit::formatMoment(*options_.startAt) +
                         ", where " + std::to_string(start.flip) +
                         " flips had returned (flip numbers count from power-on); nothing was "
                         "shown or written"};
  }
  wentLive_ = true;
  // The first refresh reported is number 1: a run from power-on counts its
  // time from there, as a recording's first frame does.
  startNs_ = platform::refreshStartNs(std::max<std::uint64_t>(start.refresh, 1) - 1);
  if (const auto duration = endOf(options_)) endNs_ = startNs_ + *duration;
  if (recorder_) recorder_->soundBeginsAt(start.firstSample);
  lastFlip_ = start.flip;
  // The flip shown at the start is taken in the start's refresh (flip 0,
  // power-on, in the first refresh).
  takeShotsOf(start.flip);
  exportAt(machine, start.flip);
  if (start.refresh == 0) {
    // The picture of power-on itself is there before any refresh is reported.
    const auto [first, last] = refreshShots_.equal_range(0);
    for (auto it = first; it != last; ++it) writePicture(it->second, machine.vga().renderNow());
    refreshShots_.erase(first, last);
  } else if (options_.stopAfterFlips && start.flip >= *options_.stopAfterFlips) {
    stopAtRefresh_ = true;
  }
}

void Session::exportAt(platform::Machine& machine, std::uint64_t flip) {
  // Each is written once (a seek back does not write it again), and what is
  // left when the run ends was never taken. Each leaves the list before it
  // is written: one that cannot be written is told once, as that.
  auto takeOut = [flip](std::multimap<std::uint64_t, std::filesystem::path>& exports) {
    std::vector<std::filesystem::path> files;
    const auto [first, last] = exports.equal_range(flip);
    for (auto it = first; it != last; ++it) files.push_back(it->second);
    exports.erase(first, last);
    return files;
  };
  for (const auto& file : takeOut(paletteExports_)) {
    writePaletteFile(file, machine.view().dac, "tarmelin flip " + std::to_string(flip));
  }
  const std::vector<std::filesystem::path> pages = takeOut(pageExports_);
  if (pages.empty()) return;
  const platform::MachineView view = machine.view();
  const std::optional<std::uint32_t> drawn = drawnPage_ ? drawnPage_() : std::nullopt;
  // Without the show's word, the other of the two pages.
  const std::uint32_t other = view.shownOffset == 0 ? kOtherPageOffset : 0;
  for (const auto& name : pages) exportPages(name, machine, drawn.value_or(other));
}

void Session::writePicture(const std::filesystem::path& file, const platform::Picture& picture) {
  if (pngScaler_) {
    const Image& image = pngScaler_->scale(picture);
    // The picture stands at 4:3 in the frame: its pixels are square.
    writePng(file, image, hostkit::Size{1, 1});
  } else {
    writePng(file, nativeImage(picture),
             hostkit::pixelsPerUnitFor4by3({picture.width, picture.height}));
  }
}

void Session::onReplayRefresh() {
  if (signals_) {
    if (const int signal = signals_->received()) throw EndRun{128 + signal, signal};
  }
  if (window_) window_->whileReplaying();
}

void Session::onRefresh(platform::Machine& machine) {
  auto& vga = machine.vga();
  // The refresh that began at power-on is not reported: the first one here
  // is number 1, and recordings start with it.
  if (signals_) {
    if (const int signal = signals_->received()) throw EndRun{128 + signal, signal};
  }
  const std::uint64_t refresh = vga.refreshCount();
  if (endNs_ && platform::refreshStartNs(refresh - 1) >= *endNs_) throw EndRun{0};
  {
    const auto [first, last] = refreshShots_.equal_range(refresh);
    for (auto it = first; it != last; ++it) pendingShots_.push_back(it->second);
    refreshShots_.erase(first, last);
  }
  const bool series = options_.pngEvery > 0 && refresh % options_.pngEvery == 0;
  if (!pendingShots_.empty() || series || recorder_) {
    const platform::Picture& picture = vga.renderNow();
    // Each is taken once, even when one of them cannot be written.
    for (const auto& file : std::exchange(pendingShots_, {})) writePicture(file, picture);
    if (series) {
      char name[40];
      std::snprintf(name, sizeof name, "refresh-%07llu.png",
                    static_cast<unsigned long long>(refresh));
      writePicture(options_.pngDir / name, picture);
    }
    if (recorder_ && !recorder_->addFrame(refresh, picture)) {
      throw HostFailure{options_.record.string() + ": " + recorder_->error()};
    }
  }
  if (stopAtRefresh_) throw EndRun{0};
  if (window_) {
    window_->onRefresh(machine);
  } else {
    progress_.update(machine.now() - startNs_, monotonicNs());
  }
}

void Session::onFlip(platform::Machine& machine, std::uint32_t pageOffset) {
  const std::uint64_t flip = machine.flipCount();
  if (dump_) {
    const auto window = machine.videoWindow();
    if (pageOffset + kPageBytes > window.size()) {
      throw HostFailure{"flip " + std::to_string(flip) + " shows a page outside the video window"};
    }
    const auto& dac = machine.vga().dac();
    if (!dump_->write(window.subspan(pageOffset, kPageBytes)) ||
        !dump_->write({dac.data(), dac.size()})) {
      // Told once, when the run is finished (the dump is then not put in place).
      throw EndRun{1};
    }
  }
  exportAt(machine, flip);
  lastFlip_ = flip;
  takeShotsOf(flip);
  if (options_.stopAfterFlips && flip >= *options_.stopAfterFlips) {
    // A screenshot of this flip is taken in the refresh that shows it.
    if (pendingShots_.empty()) throw EndRun{0};
    stopAtRefresh_ = true;
  }
}

void Session::takeShotsOf(std::uint64_t flip) {
  const auto [first, last] = shots_.equal_range(flip);
  for (auto it = first; it != last; ++it) pendingShots_.push_back(it->second);
  shots_.erase(first, last);
}

void Session::requireScreenshotsTaken() const {
  // Those of flips never reached, and of a flip whose refresh never came.
  std::vector<std::pair<std::uint64_t, std::filesystem::path>> missed;
  for (const auto& file : pendingShots_) missed.emplace_back(lastFlip_, file);
  for (const auto& [flip, file] : shots_) missed.emplace_back(flip, file);
  if (missed.empty() && refreshShots_.empty()) {
    // The exports of flips never reached.
    if (!paletteExports_.empty()) {
      const auto& [flip, file] = *paletteExports_.begin();
      throw HostFailure(file.string() + ": the palette of flip " + std::to_string(flip) +
                        " was never taken: the run ended at flip " + std::to_string(lastFlip_));
    }
    if (!pageExports_.empty()) {
      const auto& [flip, name] = *pageExports_.begin();
      throw HostFailure(name.string() + ": the pages of flip " + std::to_string(flip) +
                        " were never taken: the run ended at flip " + std::to_string(lastFlip_));
    }
    return;
  }
  if (missed.empty()) {
    const auto& [refresh, file] = *refreshShots_.begin();
    throw HostFailure(file.string() + ": the screenshot of refresh " + std::to_string(refresh) +
                      " was never taken: the run ended at flip " + std::to_string(lastFlip_));
  }
  std::string text = missed.front().second.string() + ": the screenshot of flip " +
                     std::to_string(missed.front().first) +
                     " was never taken: the run ended at flip " + std::to_string(lastFlip_);
  if (missed.size() > 1) {
    text += " (and " + std::to_string(missed.size() - 1) + " more screenshot" +
            (missed.size() > 2 ? "s" : "") + " after it)";
  }
  throw HostFailure(text);
}

bool Session::onKeyWait(platform::Machine& machine) {
  return window_ ? window_->waitForKey(machine) : false;
}

void Session::finish() {
  progress_.done();
  if (dump_) dump_->commit();
}

void Session::discard() {
  progress_.done();
  if (dump_) dump_->discard();
}

}  // namespace tar::host
