/*
 * Turns the command line into a checked Options, or into one message and an exit status. CLI11
 * first fills plain fields of Options directly and gathers values with a syntax of their own as
 * text. The second stage converts that text through the parse...Value functions, and then come the
 * checks that compare options with each other. These need the converted values, above all the
 * start moment, so their order matters. A failure at any stage is thrown and ends in the handlers
 * at the bottom of parseCommandLine.
 */
#include "host/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string_view>
#include <utility>

#include "host/ffmpeg_pipe.h"
#include "platform/bios.h"
#include "platform/lower_case.h"

namespace tar::host {
namespace {

// Carries a finished message from the second stage to the last handler of parseCommandLine. It has
// no base class, so the handlers for CLI11's exceptions let it pass.
struct BadArgument {
  std::string message;
};

// The value, or a BadArgument with the parser's message.
template <typename T>
T valueOrThrow(OptionValue<T> parsed) {
  // The parameter is taken by value, so both the message and the value can be moved out of it. The
  // value is read only after this test, since an empty optional must not be dereferenced.
  if (!parsed.value) throw BadArgument{std::move(parsed.error)};
  return std::move(*parsed.value);
}

// A whole number from `low` to `high`, said in those numbers when it is not.
CLI::Validator wholeNumber(std::uint64_t low, std::uint64_t high) {
  // CLI11 takes a returned empty string as success and any other string as the error text. The
  // limits are captured by value because the validator outlives this call.
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        // from_chars skips no blanks and takes no sign for an unsigned type, so " 5", "+5" and
        // "-5" all fail. Stopping early counts as failure too: "12x" yields 12 but ends before the
        // x. A number too big for 64 bits is reported through ec.
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low ||
            value > high) {
          return "\"" + text + "\" is not a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high);
        }
        return {};
      },
      "");
}

// A number of seconds above 0 and at most `high`.
CLI::Validator seconds(double high) {
  // Like wholeNumber, it only judges the text and leaves it unchanged; CLI11 makes the conversion
  // for the target field.
  return CLI::Validator(
      [high](std::string& text) -> std::string {
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The range test is written as a negation so that "nan", which from_chars accepts, is
        // refused: each comparison with it is false. "inf" fails the upper limit, and 0 fails
        // because the lower limit is exclusive.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
            !(value > 0 && value <= high)) {
          char limit[32];
          // Printed without decimals or an exponent, so a limit of 1e6 reads 1000000 in the
          // message.
          std::snprintf(limit, sizeof limit, "%.0f", high);
          return "\"" + text + "\" is not a number of seconds above 0 and up to " +
                 std::string(limit);
        }
        return {};
      },
      "");
}

// The furthest flip an end of a run without a window may be at, about four
// thousand passes of the show (a pass is 2,355 flips); an end beyond it is
// none in practice.
constexpr std::uint64_t kFurthestEndFlip = 10'000'000;

// The largest conventional memory a PC has: 640 KB.
constexpr std::uint64_t kMostFreeMemory = 640 * 1024;

}  // namespace

// An empty result means that the run may go on with `o`. After status 2, `o` can be partly filled,
// because fields are stored as they are read and lists grow before their entries are checked; it
// must not be used then.
std::optional<int> parseCommandLine(const std::vector<std::string>& args, Options& o,
                                    std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Plays the show on its emulated PC: in a window with sound by default, or headless\n"
      "for tests and capture. The program file tarmelin.exe is looked up in the current\n"
      "folder, then beside this program, then in the installed data folder.",
      "tarmelin"};
  app.get_formatter()->column_width(34);

  // CLI11 keeps references to these strings and writes to them in parse(), so they must live at
  // least that long. The three with a starting value go through the same conversion whether or not
  // the user gave the option.
  std::string keys, startAt, lpt1, lpt2, recordSize, pngScale, windowSize,
      scale = "crisp", present = "auto", presentRate = "show";
  // Vectors, so that a repeated option adds a value instead of being refused.
  std::vector<std::string> screenshots, paletteExports, pageExports;

  app.add_flag("--headless", o.headless,
               "No window and no audio device; runs as fast as the host allows");
  // The target is an optional, which keeps "not given" apart from a given 0.
  app.add_option("--stop-after-flips", o.stopAfterFlips,
                 "End with status 0 once the N-th page flip has returned")
      ->type_name("N")
      ->check(wholeNumber(0, UINT64_MAX));
  app.add_option(
         "--keys", keys,
         "Keys to press: KEY enters the keyboard buffer when flip F has returned (F = 0: at "
         "power-on), or with rN at the start of refresh N; a key the 15-key keyboard buffer "
         "cannot take waits for the first later flip that finds room; KEY is esc, enter, space, "
         "tab, backspace, up, down, left, right, f1..f12, one printable character or #hhhh (not "
         "#0000)")
      ->type_name("F:KEY,...");
  app.add_option("--start-at", startAt,
                 "Begin to show, play and write at this moment, the run before it replayed "
                 "unseen: a refresh rN, a flip N (the refresh that shows it) or a time m:ss[.mmm]; "
                 "flip and refresh numbers of every option count from power-on")
      ->type_name("MOMENT");
  app.add_option(
         "--dump-flips", o.dumpFlips,
         "For every page flip: the 64,000 bytes of the page it shows, then the 768 DAC bytes")
      ->type_name("FILE");
  app.add_option("--wav", o.wav, "Also write the sound to a WAV file")->type_name("FILE");

  auto* machine = app.add_option_group("Machine", "The emulated PC");
  // The upper limit, 655,360, also keeps the value well within the 32-bit field.
  machine
      ->add_option("--free-memory", o.freeMemory,
                   "Free conventional memory in bytes (default 593920)")
      ->type_name("BYTES")
      ->check(wholeNumber(0, kMostFreeMemory));
  machine
      ->add_option("--poll-ns", o.pollNs,
                   "Emulated nanoseconds one poll of the BIOS tick counter takes (default 100)")
      ->type_name("N")
      ->check(wholeNumber(1, 1'000'000'000));
  // Read as text because CLI11 would take a bare 378 as decimal, while the port is meant as hex
  // 378, which is 888.
  machine->add_option("--lpt1", lpt1, "LPT1 base port, hex (default 378)")->type_name("HEX");
  machine->add_option("--lpt2", lpt2, "LPT2 base port, hex (default 0: none)")->type_name("HEX");
  machine->add_flag("--no-soundblaster", o.noSoundBlaster, "No Sound Blaster at 220h");

  auto* capture = app.add_option_group("Capture", "Video, pictures");
  capture
      ->add_option("--record", o.record,
                   "Record video and sound to FILE (.mp4 H.264+AAC, .webm VP9+Opus, .mkv "
                   "H.264+FLAC; lossless pictures only: .apng, .gif) through ffmpeg; runs headless")
      ->type_name("FILE");
  capture->add_flag("--lossless", o.lossless,
                    "Record .mkv as FFV1+FLAC: every pixel the colour the show put there, at the "
                    "picture's own size unless --record-size asks (.apng and .gif always are)");
  capture->add_option("--record-size", recordSize, "Video frame size (default 1280x960)")
      ->type_name("WxH");
  capture->add_option("--preset", o.preset, "x264 preset for .mp4 and .mkv (default fast)")
      ->type_name("NAME");
  // The limit of 1,000,000 seconds is about eleven and a half days of emulated time. Because of
  // it, any duration given counts as a real end in the check for endless runs below.
  capture
      ->add_option("--duration", o.durationSeconds,
                   "End (status 0) once this much emulated time has passed since the start")
      ->type_name("SECONDS")
      ->check(seconds(1e6));
  capture
      ->add_option("--screenshot", screenshots,
                   "Write the refresh that shows flip F (or refresh N: rN) as a PNG (repeatable)")
      ->type_name("F:FILE.png");
  capture
      ->add_option("--export-palette", paletteExports,
                   "Write the DAC as flip F left it as a palette: .gpl (GIMP) or .pal (JASC) "
                   "(repeatable)")
      ->type_name("F:FILE.gpl");
  capture
      ->add_option("--export-pages", pageExports,
                   "Write both video pages as flip F left them, NAME-shown.png and "
                   "NAME-drawn.png, at their own size (repeatable)")
      ->type_name("F:NAME");
  capture->add_option("--png-dir", o.pngDir, "Write a PNG every K refreshes into DIR")
      ->type_name("DIR");
  // The lower limit of 1 leaves 0 in pngEvery free to mean "not given", which the pairing check
  // with --png-dir relies on.
  capture->add_option("--png-every", o.pngEvery, "K for --png-dir")
      ->type_name("K")
      ->check(wholeNumber(1, 1'000'000));
  capture
      ->add_option(
          "--png-scale", pngScale,
          "Scale PNGs to fit WxH at 4:3 (default: the native size, with the aspect stored)")
      ->type_name("WxH");

  auto* window = app.add_option_group("Window", "Playing in a window");
  window->add_option("--scale", scale, "crisp (whole-pixel enlargement, then smooth) or nearest")
      ->type_name("MODE");
  window->add_flag("--square-pixels", o.squarePixels,
                   "Show pixels square instead of 4:3 monitor shape");
  window->add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (Alt+Enter toggles)");
  window->add_option("--window-size", windowSize, "Initial window size (default 960x720)")
      ->type_name("WxH");
  window
      ->add_option("--latency-ms", o.latencyMs,
                   "Audio output latency in milliseconds (default 120)")
      ->type_name("MS")
      ->check(wholeNumber(5, 2000));
  window->add_flag("--mute", o.mute, "No audio device");
  // No validator here or on --present-rate: the words are compared after the parse, where they
  // become enum values.
  window
      ->add_option("--present", present,
                   "auto (the GPU when its GL is hardware, else the CPU), cpu or gpu")
      ->type_name("PATH");
  window
      ->add_option("--present-rate", presentRate,
                   "show (each changed refresh at once, 70.086 a second) or host (the newest "
                   "picture once per display refresh, with vsync; GPU path only)")
      ->type_name("RATE");
  window->add_flag("--stats", o.stats,
                   "Once a second on stderr: presents per second, their spacing, the CPU used");
  window->add_flag("--verbose", o.verbose,
                   "Say how the window draws (path, GL renderer) or how ffmpeg is run");
  window->add_flag("--desktop", o.desktop,
                   "Started from the desktop's menu: keep the device choice in "
                   "$XDG_CONFIG_HOME/tarmelin, F12 pictures in $XDG_PICTURES_DIR/tarmelin, and "
                   "show messages in the window's title and errors in a message box");

  // The pointers refer to the strings in `args`, which must stay unchanged until parse() returns.
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());

    // Counting the flag as well sends an explicitly empty --keys to the parser, instead of
    // treating it as not given.
    if (!keys.empty() || app.count("--keys")) o.keys = valueOrThrow(parseKeysValue(keys));
    if (app.count("--start-at")) o.startAt = valueOrThrow(parseStartValue(startAt));
    // Pairs each text with its field. A port that was not given has an empty text and keeps the
    // default from MachineSettings.
    for (auto [text, target] : {std::pair{&lpt1, &o.lpt1}, std::pair{&lpt2, &o.lpt2}}) {
      if (!text->empty()) *target = valueOrThrow(parsePortValue(*text));
    }
    // The flag is needed because recordSize has a default: a user who asks for 1280x960 could not
    // be told from one who asks for nothing.
    if (!recordSize.empty()) {
      o.recordSizeGiven = true;
      o.recordSize = valueOrThrow(parseSizeValue("--record-size", recordSize, true));
      // By the formula in the message, 16254x16254 gives 16382 x 16382 = 268,369,924, which fits,
      // while 16256x16256 gives 16384 x 16384 = 268,435,456, one above the limit.
      if (!encoderTakesFrame(o.recordSize)) {
        throw BadArgument{"--record-size: " + recordSize +
                          " is more than ffmpeg takes in a frame ((width + 128) x (height + 128) "
                          "must stay below 268,435,455: 16254x16254 or 16384x16128 at most)"};
      }
    }
    if (!windowSize.empty()) {
      o.windowSize = valueOrThrow(parseSizeValue("--window-size", windowSize, false));
    }
    if (!pngScale.empty()) {
      o.pngScale = valueOrThrow(parseSizeValue("--png-scale", pngScale, false));
    }
    o.scale = valueOrThrow(parseScaleValue(scale));
    // Only these exact lower-case words match.
    if (present == "auto") {
      o.present = PresentPath::Auto;
    } else if (present == "cpu") {
      o.present = PresentPath::Cpu;
    } else if (present == "gpu") {
      o.present = PresentPath::Gpu;
    } else {
      throw BadArgument{"--present: \"" + present + "\" is none of auto, cpu and gpu"};
    }
    if (presentRate == "show") {
      o.presentRate = PresentRate::Show;
    } else if (presentRate == "host") {
      o.presentRate = PresentRate::Host;
    } else {
      throw BadArgument{"--present-rate: \"" + presentRate + "\" is neither show nor host"};
    }
    // Auto passes, since which path it becomes is found out only when the window starts. Both
    // options must be converted before this test.
    if (o.presentRate == PresentRate::Host && o.present == PresentPath::Cpu) {
      throw BadArgument{"--present-rate host needs the GPU path (--present gpu or auto)"};
    }
    for (const auto& text : screenshots) {
      o.screenshots.push_back(valueOrThrow(parseScreenshotValue(text)));
      // A picture from before the start is never shown, so never taken.
      const Screenshot& shot = o.screenshots.back();
      // Puts the picture's refresh or flip in the same form as the start, so that clock and count
      // can be compared.
      const hostkit::Moment at =
          shot.refresh ? hostkit::Moment::refresh(*shot.refresh) : hostkit::Moment::flip(shot.flip);
      // Counts compare only on the same clock, as a flip number says nothing definite about a
      // refresh number. With --start-at 500, a picture at flip 499 is refused and one at 500 is
      // taken, but one at r499 passes here.
      if (o.startAt && at.clock == o.startAt->clock && at.count < o.startAt->count) {
        throw BadArgument{"--screenshot " + text + ": " + hostkit::formatMoment(at) +
                          " comes before --start-at " + hostkit::formatMoment(*o.startAt) +
                          ", where the run begins to show"};
      }
    }
    // Stopping at the very flip where the run begins to show is allowed. A start given on another
    // clock is not compared.
    if (o.startAt && o.startAt->clock == hostkit::Moment::Clock::Flip && o.stopAfterFlips &&
        *o.stopAfterFlips < o.startAt->count) {
      throw BadArgument{"--stop-after-flips " + std::to_string(*o.stopAfterFlips) +
                        " comes before --start-at " + hostkit::formatMoment(*o.startAt) +
                        " (flip numbers count from power-on)"};
    }
    // An export of a flip before the start is never made, as a picture is
    // never taken.
    auto notBeforeStart = [&](const char* option, const std::string& text, std::uint64_t flip) {
      // Exports are placed by flip alone, so only a start given as a flip can rule one out; the
      // start flip itself is allowed.
      if (o.startAt && o.startAt->clock == hostkit::Moment::Clock::Flip &&
          flip < o.startAt->count) {
        throw BadArgument{std::string(option) + " " + text + ": " + std::to_string(flip) +
                          " comes before --start-at " + hostkit::formatMoment(*o.startAt) +
                          ", where the run begins to show"};
      }
    };
    for (const auto& text : paletteExports) {
      o.paletteExports.push_back(valueOrThrow(parsePaletteExportValue(text)));
      notBeforeStart("--export-palette", text, o.paletteExports.back().flip);
    }
    for (const auto& text : pageExports) {
      o.pageExports.push_back(valueOrThrow(parsePagesExportValue(text)));
      notBeforeStart("--export-pages", text, o.pageExports.back().flip);
    }
    // An empty name would be taken as none given, and the run would write
    // nothing while it ends as if it had.
    for (const auto& [flag, empty] :
         {std::pair{"--dump-flips", o.dumpFlips.empty()}, std::pair{"--wav", o.wav.empty()},
          std::pair{"--png-dir", o.pngDir.empty()}}) {
      // An empty path is also the normal state of a flag not given, so count() has to tell the two
      // apart.
      if (empty && app.count(flag)) throw BadArgument{std::string(flag) + ": the name is empty"};
    }
    // True when exactly one of the two was given. An empty --png-dir has been refused above, so it
    // cannot pass for a missing one here.
    if (o.pngDir.empty() != (o.pngEvery == 0)) {
      throw BadArgument{"--png-dir and --png-every go together"};
    }
    // Asks for the name's error even when the name is empty, as long as the flag was there.
    if (!o.record.empty() || app.count("--record")) {
      if (std::string error = recordNameError(o.record); !error.empty()) throw BadArgument{error};
    }
    if (o.lossless) {
      // Lower case, so that FILE.MP4 is refused like FILE.mp4. For an empty record the extension
      // is just empty, and the next test reports it.
      const std::string ext = platform::lowerCase(o.record.extension().string());
      if (o.record.empty()) throw BadArgument{"--lossless goes with --record FILE.mkv"};
      if (ext == ".mp4" || ext == ".webm") {
        throw BadArgument{"--lossless: " + o.record.string() +
                          ": that kind holds no lossless video; give .mkv, .apng or .gif"};
      }
    }
    // The show never ends by itself: a headless run that writes for every
    // flip or refresh must be told where to stop, or it fills the disk. An
    // esc of --keys always enters the keyboard buffer (a full one holds it
    // back, never drops it), but only one by a flip within reach is an end.
    // From --start-at the reach counts from the start: its flip, or its
    // refresh (no more flips than refreshes come before it). A key of a
    // refresh comes no later than the flip of the same number.
    const std::uint64_t furthest = kFurthestEndFlip + (o.startAt ? o.startAt->count : 0);
    // With --start-at 5000 the reach is flip 10,005,000; without a start it is 10,000,000.
    const bool escGiven =
        std::any_of(o.keys.begin(), o.keys.end(), [furthest](const hostkit::ScheduledKey& k) {
          // A key set by refresh is measured by its refresh number and any other by its flip. The
          // limit itself still counts as within reach.
          return k.code == platform::key::kEsc && k.refresh.value_or(k.flip) <= furthest;
        });
    // A stop beyond the reach counts as none: without a start, --stop-after-flips 20000000 does
    // not satisfy the check below.
    const bool stopGiven = o.stopAfterFlips && *o.stopAfterFlips <= furthest;
    // A headless run that writes none of the outputs listed here may go on without an end.
    // Screenshots and exports are not in the list, because each names a single moment and so
    // cannot grow without bound. The first output found is the one the message names.
    if (o.windowless() && !stopGiven && !o.durationSeconds && !escGiven) {
      for (const auto& [flag, given] :
           {std::pair{"--dump-flips", !o.dumpFlips.empty()},
            std::pair{"--png-dir", !o.pngDir.empty()}, std::pair{"--wav", !o.wav.empty()},
            std::pair{"--record", !o.record.empty()}}) {
        if (given) {
          // A recording makes the run windowless by itself, so the words about a run without a
          // window are left out for it.
          const bool record = std::string_view(flag) == "--record";
          throw BadArgument{std::string(flag) + (record ? "" : " in a run without a window") +
                            " needs an end: --stop-after-flips N, --duration SECONDS, or esc "
                            "in --keys, by flip " +
                            std::to_string(furthest) + " (the show never ends by itself)"};
        }
      }
    }
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError in CLI11, so its handler has to stand first; otherwise
    // asking for help would end as an error with status 2.
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "tarmelin: " << e.what() << " (see tarmelin --help)\n";
    return 2;
  } catch (const BadArgument& e) {
    err << "tarmelin: " << e.message << "\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace tar::host
