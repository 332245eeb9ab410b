// The show in a browser page: the page's script calls tarmelin_run with the
// URL's query once the files are in place, and again for "play again".
#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "hostkit/playback.h"
#include "platform/machine.h"
#include "show/program.h"
#include "web/page_bridge.h"
#include "web/page_options.h"
#include "web/page_session.h"

namespace {

namespace fs = std::filesystem;
using namespace tar;

// Where the bundle's files are (the program file and the console font), and
// the emulated PC's current directory, which holds intro.cfg.
const fs::path kBundle = "/bundle";
const fs::path kDosFolder = "/dos";
const fs::path kAnswerFile = kDosFolder / show::kDeviceChoiceFile;

// Status of a run that stopped on ?freeze=F; a bad query gives kBadQuery.
constexpr int kFrozen = -1;
constexpr int kBadQuery = -2;

bool writeAnswer(std::uint8_t device) {
  std::ofstream out(kAnswerFile, std::ios::binary | std::ios::trunc);
  out.put(static_cast<char>(device));
  return static_cast<bool>(out);
}

int run(const web::PageOptions& options) {
  std::error_code ec;
  fs::create_directories(kDosFolder, ec);
  // ?device= answers the prompt for this visit only; otherwise an answer kept
  // from an earlier visit does, and without one the prompt is shown and its
  // answer kept.
  bool keepAnswer = false;
  int device = -1;
  if (options.device) {
    device = *options.device;
    writeAnswer(*options.device);
  } else if (const int stored = web::pageStoredDevice(); stored >= 0 && stored <= 4) {
    device = stored;
    writeAnswer(static_cast<std::uint8_t>(stored));
  } else {
    fs::remove(kAnswerFile, ec);
    keepAnswer = true;
  }

  platform::MachineSettings settings;
  settings.currentDirectory = kDosFolder;
  settings.programDirectory = kBundle;
  settings.fontFile = kBundle / "default8x16.psf.gz";
  settings.mirrorConsole = false;

  web::PageSession session(options, kAnswerFile, keepAnswer, device);
  platform::Machine machine(settings);
  // The keys of ?keys= begin the input history; the page's keys join it, and
  // the page's commands steer the run.
  hostkit::Playback playback(
      machine, [](platform::Machine& m) { show::RunProgram(m); }, options.keys);
  playback.setLive(&session, &session);
  if (options.at) playback.startAt(*options.at);
  session.setPlayback(&playback);
  int status = 0;
  try {
    playback.run();
  } catch (const platform::ProcessExit& exit) {
    status = exit.status;
    session.showLastPicture(machine);
  } catch (const web::Frozen&) {
    status = kFrozen;
  }
  return status;
}

}  // namespace

// Runs the program once; the program's exit status, kFrozen after ?freeze=F,
// or kBadQuery (with the reason in `error`, a buffer of `errorSize` bytes,
// as UTF-8 text that ends at its terminating zero).
extern "C" EMSCRIPTEN_KEEPALIVE int tarmelin_run(const char* query, char* error, int errorSize) {
  const auto parsed = web::parsePageOptions(query);
  if (!parsed.error.empty()) {
    if (errorSize > 0) {
      const std::string text =
          web::pageErrorText(parsed.error, static_cast<std::size_t>(errorSize));
      std::copy(text.begin(), text.end(), error);
      error[text.size()] = '\0';
    }
    return kBadQuery;
  }
  return run(parsed.options);
}

// The refreshes a browser frame of ?fast=N (0: paced, with sound), read from
// the query as tarmelin_run reads it; 0 for a bad query.
extern "C" EMSCRIPTEN_KEEPALIVE int tarmelin_fast_refreshes(const char* query) {
  const auto parsed = web::parsePageOptions(query);
  return parsed.error.empty() ? static_cast<int>(parsed.options.fastRefreshes) : 0;
}
