#include "host/session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/interrupt_signals.h"
#include "host/pacer.h"
#include "host/png_writer.h"
#include "host/recorder.h"
#include "host/window.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/refresh_rate.h"
#include "platform/vga.h"

namespace tar::host {
namespace {

constexpr std::size_t kPageBytes = 64000;

std::optional<std::int64_t> endOf(const Options& o) {
  if (!o.durationSeconds) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(*o.durationSeconds * 1e9));
}

}  // namespace

Session::Session(const Options& options)
    : options_(options),
      endNs_(endOf(options)),
      progress_(options.windowless() ? endOf(options) : std::nullopt, monotonicNs()) {
  for (const auto& s : options.screenshots) {
    if (s.refresh) {
      refreshShots_.emplace(*s.refresh, s.file);
    } else {
      shots_.emplace(s.flip, s.file);
    }
  }
  if (options.pngScale) pngScaler_ = std::make_unique<FrameScaler>(*options.pngScale);
}

Session::~Session() = default;

void Session::open() {
  if (!options_.dumpFlips.empty()) {
    dump_.open(options_.dumpFlips, std::ios::binary | std::ios::trunc);
    if (!dump_) throw HostFailure(options_.dumpFlips.string() + ": cannot create the flip dump");
  }
  if (!options_.pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.pngDir, ec);
    if (ec) {
      throw HostFailure(options_.pngDir.string() + ": cannot create the folder (" + ec.message() +
                        ")");
    }
  }
}

void Session::onLive(platform::Machine& machine, const LiveStart& start) {
  if (start.afterSeek) return;
  // The first refresh reported is number 1: a run from power-on counts its
  // time from there, as a recording's first frame does.
  startNs_ = platform::refreshStartNs(std::max<std::uint64_t>(start.refresh, 1) - 1);
  if (const auto duration = endOf(options_)) endNs_ = startNs_ + *duration;
  if (recorder_) recorder_->soundBeginsAt(start.firstSample);
  // The flip shown at the start is taken in the start's refresh (flip 0,
  // power-on, in the first refresh).
  const auto [shot, end] = shots_.equal_range(start.flip);
  for (auto it = shot; it != end; ++it) pendingShots_.push_back(it->second);
  if (start.refresh == 0) {
    // The picture of power-on itself is there before any refresh is reported.
    const auto [first, last] = refreshShots_.equal_range(0);
    for (auto it = first; it != last; ++it) writePicture(it->second, machine.vga().renderNow());
  } else if (options_.stopAfterFlips && start.flip >= *options_.stopAfterFlips) {
    stopAtRefresh_ = true;
  }
}

void Session::writePicture(const std::filesystem::path& file, const platform::Picture& picture) {
  if (pngScaler_) {
    const Image& image = pngScaler_->scale(picture);
    // The picture stands at 4:3 in the frame: its pixels are square.
    writePng(file, image, Size{1, 1});
  } else {
    writePng(file, nativeImage(picture), pixelsPerUnitFor4by3({picture.width, picture.height}));
  }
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
  }
  const bool series = options_.pngEvery > 0 && refresh % options_.pngEvery == 0;
  if (!pendingShots_.empty() || series || recorder_) {
    const platform::Picture& picture = vga.renderNow();
    for (const auto& file : pendingShots_) writePicture(file, picture);
    pendingShots_.clear();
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
  if (dump_.is_open()) {
    const auto window = machine.videoWindow();
    if (pageOffset + kPageBytes > window.size()) {
      throw HostFailure{"flip " + std::to_string(flip) + " shows a page outside the video window"};
    }
    dump_.write(reinterpret_cast<const char*>(window.data() + pageOffset), kPageBytes);
    const auto& dac = machine.vga().dac();
    dump_.write(reinterpret_cast<const char*>(dac.data()),
                static_cast<std::streamsize>(dac.size()));
    if (!dump_) throw HostFailure{options_.dumpFlips.string() + ": write failed"};
  }
  {
    const auto [first, last] = shots_.equal_range(flip);
    for (auto it = first; it != last; ++it) pendingShots_.push_back(it->second);
  }
  if (options_.stopAfterFlips && flip >= *options_.stopAfterFlips) {
    // A screenshot of this flip is taken in the refresh that shows it.
    if (pendingShots_.empty()) throw EndRun{0};
    stopAtRefresh_ = true;
  }
}

bool Session::onKeyWait(platform::Machine& machine) {
  return window_ ? window_->waitForKey(machine) : false;
}

void Session::finish() {
  progress_.done();
  if (dump_.is_open()) {
    dump_.close();
    if (!dump_) throw HostFailure(options_.dumpFlips.string() + ": write failed");
  }
}

}  // namespace tar::host
