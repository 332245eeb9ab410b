// The command line of `tarmelin`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/option_values.h"
#include "hostkit/geometry.h"
#include "hostkit/key_names.h"
#include "hostkit/moment.h"
#include "platform/settings.h"

namespace tar::host {

// How the window draws: found out at start (Auto), on the CPU straight into
// the window's own pixels, or through the GPU with a texture.
enum class PresentPath { Auto, Cpu, Gpu };
// When a picture is shown: at every changed refresh of the emulated display
// (Show), or once per refresh of the host's display, with vsync (Host).
enum class PresentRate { Show, Host };

struct Options {
  bool headless = false;
  std::optional<std::uint64_t> stopAfterFlips;
  std::vector<hostkit::ScheduledKey> keys;
  std::optional<hostkit::Moment>
      startAt;  // where the run begins to show, play and write; power-on if not
  std::filesystem::path dumpFlips;
  std::filesystem::path wav;

  // Machine settings.
  std::uint32_t freeMemory = platform::MachineSettings{}.freeMemoryBytes;
  std::int64_t pollNs = platform::MachineSettings{}.pollNs;
  std::uint16_t lpt1 = platform::MachineSettings{}.lpt1;
  std::uint16_t lpt2 = platform::MachineSettings{}.lpt2;
  bool noSoundBlaster = false;

  // Capture.
  std::filesystem::path record;
  hostkit::Size recordSize{1280, 960};
  bool recordSizeGiven = false;  // a lossless recording is 320x200 unless asked
  std::string preset = "fast";
  std::optional<double> durationSeconds;
  std::vector<Screenshot> screenshots;
  std::vector<Screenshot> paletteExports;  // the DAC at a flip, .gpl or .pal
  std::vector<Screenshot> pageExports;     // both pages at a flip, NAME-shown/-drawn.png
  // A recording of the pictures as the show made them: .mkv in FFV1 (with
  // FLAC); .apng and .gif always are.
  bool lossless = false;
  std::filesystem::path pngDir;
  std::uint64_t pngEvery = 0;
  std::optional<hostkit::Size> pngScale;

  // The window.
  ScaleMode scale = ScaleMode::Crisp;
  bool squarePixels = false;
  bool fullscreen = false;
  hostkit::Size windowSize{960, 720};
  int latencyMs = 120;
  bool mute = false;
  PresentPath present = PresentPath::Auto;
  PresentRate presentRate = PresentRate::Show;
  bool stats = false;    // a line a second on stderr: presents, their spacing, the CPU used
  bool verbose = false;  // says at start how the window draws, or how ffmpeg is run
  // Started from the desktop's menu: the device choice in the settings
  // folder, F12 pictures in the pictures folder, messages in the window.
  bool desktop = false;

  // Whether the run uses no window.
  bool windowless() const { return headless || !record.empty(); }
};

// Parses the arguments (program name first). Returns the exit status when
// the program should end at once (help: 0; a bad argument: 2, with one
// message on `err` naming the flag and what is wrong).
std::optional<int> parseCommandLine(const std::vector<std::string>& args, Options& options,
                                    std::ostream& out, std::ostream& err);

}  // namespace tar::host
