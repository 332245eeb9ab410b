// The machine panels' view of a headless run, for the browser tests to
// compare the page's with: the run a page query asks for (?device=, ?keys=,
// ?freeze=F), stopped where the page stops it (the refresh that shows flip
// F), and printed as one JSON line: the view the page is handed, the DAC as
// hex, the FNV-1a hashes of both pages' RGB bytes as the panels draw them
// (PageView::kPageOffsets) and of the sound's trace (its 16-bit values).
//   page_view_dump PROGRAM_FILE 'device=3&keys=450:n&freeze=500'
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "hostkit/key_schedule.h"
#include "platform/audio_sink.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "platform/machine_view.h"
#include "platform/vga.h"
#include "show/program.h"
#include "web/page_options.h"
#include "web/page_view.h"

namespace {

namespace fs = std::filesystem;
using namespace tar;

// A run that never reaches its flip ends here.
constexpr std::uint64_t kMaxRefreshes = 200000;

// Thrown by Dump::onRefresh to leave show::RunProgram from inside a hook once the line is printed.
// It does not derive from std::exception, so the handler that reports errors cannot take it for a
// failure, and run keeps status 0.
struct Stop {};

// FNV-1a over one graphics page: each pixel's colour index is looked up in the DAC and its three
// components go in as separate 8-bit values. The unsigned arithmetic wraps modulo 2^32, which the
// hash relies on.
std::uint32_t pageHash(const platform::MachineView& v, std::uint32_t offset) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < platform::kGraphicsPageBytes; ++i) {
    const std::size_t at = offset + i;
    // A position past the end of the window counts as colour 0, so a short window still yields a
    // hash over kGraphicsPageBytes pixels.
    const std::uint8_t index = at < v.videoWindow.size() ? v.videoWindow[at] : 0;
    for (std::size_t k = 0; k < 3; ++k) {
      h = (h ^ platform::dacTo8Bit(v.dac[std::size_t{index} * 3 + k])) * 16777619u;
    }
  }
  return h;
}

// Feeds the scheduled keys to the machine and stops the run in two steps: onFlip arms freezeNext_
// at the wanted flip, and the next onRefresh prints the view and throws Stop. The options and the
// view are held by reference and must outlive it.
class Dump final : public platform::HostHooks, public platform::AudioSink {
 public:
  Dump(const web::PageOptions& options, web::PageView& view)
      : options_(options), view_(view), keys_(options.keys) {}

  // Presses the keys due at flip 0 and refresh 0, so run calls it before the program starts. With
  // freeze=0 it arms the stop here, and the first refresh reported is the one printed.
  void powerOn(platform::Machine& machine) {
    keys_.press(0, machine.bios());
    keys_.pressAtRefresh(0, machine.bios());
    if (options_.freezeFlip == 0u) freezeNext_ = true;
  }
  void onRefresh(platform::Machine& machine) override {
    const std::uint64_t refresh = machine.vga().refreshCount();
    keys_.pressAtRefresh(refresh, machine.bios());
    // Tested before the freeze, so an armed run fails here too once past the limit: refresh 200000
    // may still print, 200001 throws.
    if (refresh > kMaxRefreshes) throw std::runtime_error("the run never reached its flip");
    if (!freezeNext_) return;
    // Gathered before json() and trace() are read below, so that the line describes this refresh.
    view_.gather(machine);
    const platform::MachineView v = machine.view();
    std::string dac;
    // Two hex digits and the NUL that snprintf adds.
    char hex[3];
    for (const std::uint8_t b : v.dac) {
      std::snprintf(hex, sizeof hex, "%02x", b);
      dac += hex;
    }
    std::cout << "{\"view\":" << view_.json() << ",\"dac\":\"" << dac << "\",\"pageHashes\":["
              << pageHash(v, web::PageView::kPageOffsets[0]) << ","
              << pageHash(v, web::PageView::kPageOffsets[1]) << "],\"traceHash\":" << traceHash()
              << ",\"traceSamples\":" << view_.trace().size() << "}\n";
    throw Stop{};
  }
  void onFlip(platform::Machine& machine, std::uint32_t) override {
    const std::uint64_t flip = machine.flipCount();
    keys_.press(flip, machine.bios());
    // Only arms the stop: the picture is taken at the refresh that follows, not at the flip
    // itself.
    if (options_.freezeFlip == flip) freezeNext_ = true;
  }
  bool onKeyWait(platform::Machine& machine) override {
    keys_.pressHeld(machine.bios());
    return true;
  }
  void onChapter(platform::Machine&, std::string_view name) override { view_.setChapter(name); }
  void onAudio(std::span<const std::int16_t> samples) override { view_.heard(samples); }

 private:
  // Mixes in a whole 16-bit sample per step, not its two bytes, so a hash to compare with must
  // step the same way. The cast keeps the sign from spreading: -1 goes in as 0xFFFF, not
  // 0xFFFFFFFF.
  std::uint32_t traceHash() const {
    std::uint32_t h = 2166136261u;
    for (const std::int16_t s : view_.trace()) h = (h ^ static_cast<std::uint16_t>(s)) * 16777619u;
    return h;
  }

  const web::PageOptions& options_;
  web::PageView& view_;
  hostkit::KeySchedule keys_;
  bool freezeNext_ = false;
};

int run(const fs::path& programFile, const web::PageOptions& options) {
  // The process id keeps runs going on side by side out of each other's directory. It is cleared
  // first because ids are reused and an old run may have left files behind.
  const fs::path dir =
      fs::temp_directory_path() / ("tarmelin-page-view-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Writes the device number as one raw byte, so device=3 gives the byte 0x03, not the digit. The
  // temporary stream closes at the end of the statement, so the file is complete before the
  // machine is made. Without the option there is no file.
  if (options.device) std::ofstream(dir / "intro.cfg", std::ios::binary).put(char(*options.device));
  platform::MachineSettings settings;
  settings.currentDirectory = dir;
  settings.programDirectory = fs::absolute(programFile).parent_path();
  settings.mirrorConsole = false;
  web::PageView view;
  Dump dump(options, view);
  platform::Machine machine(settings);
  machine.setHostHooks(&dump);
  machine.setAudioSink(&dump);
  dump.powerOn(machine);
  int status = 0;
  try {
    show::RunProgram(machine, nullptr, &view.probe());
  } catch (const Stop&) {
  } catch (const platform::ProcessExit&) {
    std::cerr << "tarmelin: the program ended before its flip\n";
    status = 1;
  } catch (const std::exception& e) {
    std::cerr << "tarmelin: " << e.what() << "\n";
    status = 1;
  }
  machine.setHostHooks(nullptr);
  machine.setAudioSink(nullptr);
  fs::remove_all(dir);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: page_view_dump PROGRAM_FILE QUERY\n";
    return 2;
  }
  const auto parsed = web::parsePageOptions(argv[2]);
  // Tests that freeze is present, not that it is nonzero, so freeze=0 is accepted. Bad arguments
  // exit with 2, a failed run with 1.
  if (!parsed.error.empty() || !parsed.options.freezeFlip) {
    std::cerr << "tarmelin: " << argv[2] << ": "
              << (parsed.error.empty() ? "no ?freeze=F" : parsed.error) << "\n";
    return 2;
  }
  return run(argv[1], parsed.options);
}
