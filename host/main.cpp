// tarmelin: the show on its emulated PC, in a window or headless.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "host/audio_fanout.h"
#include "host/data_paths.h"
#include "host/display_check.h"
#include "host/executable_folder.h"
#include "host/ffmpeg_pipe.h"
#include "host/gl_probe.h"
#include "host/interrupt_signals.h"
#include "host/menu_messages.h"
#include "host/options.h"
#include "host/output_file.h"
#include "host/panels.h"
#include "host/recorder.h"
#include "host/run_files.h"
#include "host/sample_trace.h"
#include "host/sdl_audio.h"
#include "host/session.h"
#include "host/standard_streams.h"
#include "host/wav_writer.h"
#include "host/window.h"
#include "hostkit/playback.h"
#include "platform/dos.h"
#include "platform/host_hooks.h"
#include "platform/lower_case.h"
#include "platform/machine.h"
#include "platform/machine_view.h"
#include "show/program.h"
#include "show/show_probe.h"

namespace {

namespace fs = std::filesystem;
using namespace tar;

platform::MachineSettings machineSettings(const host::Options& o, const host::RunFolders& folders) {
  platform::MachineSettings s;
  s.freeMemoryBytes = o.freeMemory;
  s.pollNs = o.pollNs;
  s.lpt1 = o.lpt1;
  s.lpt2 = o.lpt2;
  s.soundBlaster = !o.noSoundBlaster;
  s.currentDirectory = folders.current;
  s.programDirectory = folders.program;
  return s;
}

constexpr platform::Nanos kHeldAfterExitNs = 2'000'000'000;

// What only the show knows, for the window's machine panels: its flips,
// the page it draws, where the module stands and the rows around it.
host::ShowFacts showFacts(const show::ShowProbe& probe) {
  host::ShowFacts facts;
  if (!probe.attached()) return facts;
  const show::ShowView view = probe.read();
  facts.chapter = std::string(view.chapter);
  facts.flips = view.flips;
  facts.drawnOffset = view.drawnOffset;
  facts.pageOffsets = view.pageOffsets;
  if (!view.module || !view.module->started) return facts;
  const show::MusicPosition& at = *view.module;
  host::ShowFacts::Music music{at.playing, at.order, at.pattern,  at.row,
                               at.rows,    at.speed, at.tempoBpm, {}};
  for (int row = at.row - host::ShowFacts::kRowsAround;
       row <= at.row + host::ShowFacts::kRowsAround; ++row) {
    const auto cells = probe.PatternRow(at.pattern, row);
    if (!cells) continue;
    host::ShowFacts::Row shown{row, {}};
    for (std::size_t c = 0; c < shown.cells.size() && c < cells->size(); ++c) {
      const show::PatternCell& e = (*cells)[c];
      shown.cells[c] = {e.note, e.instrument, e.volume, e.effect, e.parameter};
    }
    music.around.push_back(shown);
  }
  facts.music = std::move(music);
  return facts;
}

// Where the program file is; throws HostFailure saying why when it cannot
// be opened.
std::string requireProgramFile(platform::Machine& machine, const host::RunFolders& folders) {
  platform::Dos& dos = machine.dos();
  const std::string dosName = machine.settings().programFileName;
  const std::string name = platform::lowerCase(dosName);
  if (const auto handle = dos.open(dosName, 0)) {
    std::string path = dos.hostPath(*handle);
    dos.close(*handle);
    return path;
  }
  switch (dos.extendedError()) {
    case platform::Dos::kFileNotFound: {
      // When it is looked for in the installed data folder, it was not
      // beside the executable either.
      std::string where = dos.describeNotFound(dosName);
      if (folders.program != folders.executable) {
        where += " nor in " + folders.executable.string();
      }
      throw host::HostFailure(name + " (the program file with the show's art and music) is " +
                              where + "; ./build.sh writes it beside tarmelin, an install into " +
                              folders.program.string() +
                              ", or run tarmelin in a folder that holds it");
    }
    case platform::Dos::kAccessDenied:
      throw host::HostFailure(
          name + ": the program file cannot be read (access denied, or it is no plain file)");
    default:
      throw host::HostFailure(name + ": the program file cannot be opened (DOS error " +
                              std::to_string(dos.extendedError()) + ")");
  }
}

int fail(const std::string& message) {
  std::cerr << "tarmelin: " << message << "\n";
  return 1;
}

// An empty intro.cfg holds no choice (a run ended at the prompt by an
// earlier version left one): it goes, and the program asks again. One that
// another run in this folder holds while its prompt waits is that run's:
// this one does not start (it would take the other's answer, or lose it).
void requireOwnDeviceChoice(platform::Machine& machine, const host::RunFolders& folders) {
  platform::Dos& dos = machine.dos();
  if (dos.removeEmptyFile(show::kDeviceChoiceFile) ||
      !dos.heldByAnotherRun(show::kDeviceChoiceFile)) {
    return;
  }
  std::error_code ec;
  throw host::HostFailure(std::string(show::kDeviceChoiceFile) + ": another tarmelin in " +
                          fs::absolute(folders.current, ec).lexically_normal().string() +
                          " is asking for the sound output and keeps its answer in this file; "
                          "answer it there first, or run this one in another folder");
}

// Refuses, before anything starts, an output that is one of the run's
// inputs (the program file, the saved device choice, the program itself)
// or another of its outputs.
void refuseOverlappingFiles(const host::Options& options, const platform::Machine& machine,
                            const host::RunFolders& folders, const std::string& programFile) {
  // The DOS names are looked up in the current folder in any case; the
  // program file's name there is one even when it was found elsewhere.
  std::vector<host::RunFile> inputs = {
      {"the program file", programFile, true},
      {"the program file",
       folders.current / platform::lowerCase(machine.settings().programFileName), true},
      {"the saved device choice", folders.current / show::kDeviceChoiceFile, true},
  };
  std::error_code ec;
  if (const fs::path self = fs::read_symlink("/proc/self/exe", ec); !ec) {
    inputs.push_back({"tarmelin itself", self});
  }
  std::vector<host::RunFile> outputs;
  if (!options.dumpFlips.empty()) outputs.push_back({"--dump-flips", options.dumpFlips});
  if (!options.wav.empty()) outputs.push_back({"--wav", options.wav});
  if (!options.record.empty()) outputs.push_back({"--record", options.record});
  for (const auto& shot : options.screenshots) outputs.push_back({"--screenshot", shot.file});
  for (const auto& e : options.paletteExports) outputs.push_back({"--export-palette", e.file});
  for (const auto& e : options.pageExports) {
    for (const char* page : {"-shown.png", "-drawn.png"}) {
      outputs.push_back({"--export-pages", e.file.string() + page});
    }
  }
  host::refuseOverlappingFiles(inputs, outputs);
}

// The recording the options ask for, its encoder started on the temporary
// `file`; null without one.
std::unique_ptr<host::Recorder> startRecorder(const host::Options& options,
                                              const host::OutputFile* file,
                                              const host::InterruptSignals& signals) {
  if (!file) return nullptr;
  host::EncoderSettings encoder;
  encoder.output = file->writtenPath();
  encoder.preset = options.preset;
  encoder.signals = &signals;
  encoder.lossless = options.lossless;
  const auto container = host::containerFor(encoder.output);
  std::optional<host::LosslessPixels> exact;
  if (container && host::losslessVideo(*container, options.lossless)) {
    exact = *container == host::Container::Gif ? host::LosslessPixels::Pal8
                                               : host::LosslessPixels::Rgb24;
  }
  // A lossless clip is at mode 13h's own size unless asked for another.
  encoder.frameSize = exact && !options.recordSizeGiven
                          ? hostkit::Size{platform::kGraphicsWidth, platform::kGraphicsHeight}
                          : options.recordSize;
  auto pipe = host::FfmpegPipe::start(encoder);
  if (options.verbose) {
    std::cerr << "tarmelin: encoder:";
    for (const auto& a : pipe->arguments()) std::cerr << " " << a;
    std::cerr << "\n";
  }
  return std::make_unique<host::Recorder>(std::move(pipe), encoder.frameSize, exact);
}

// How the program's run came to an end.
struct Outcome {
  int status = 0;
  bool exited = false;        // the program ended itself (DOS exit)
  int signal = 0;             // the signal that ended it, or 0
  bool nothingShown = false;  // it ended before --start-at: no output is put in place
};

// Whether the options ask for any file to be written.
bool writesFiles(const host::Options& o) {
  return !o.dumpFlips.empty() || !o.wav.empty() || !o.record.empty() || !o.pngDir.empty() ||
         !o.screenshots.empty() || !o.paletteExports.empty() || !o.pageExports.empty();
}

// One run of the program with everything the options ask for: the outputs,
// the window and the sound sinks, wired to the machine when made (in the
// order that a failure is told before anything is started that it would
// leave half done), and finished in the order their messages belong.
class Run {
 public:
  // `glProbe`: the GL question of --present auto, asked meanwhile (ended
  // once the window is open).
  Run(const host::Options& options, platform::Machine& machine, const host::RunFolders& folders,
      host::MenuMessages& messages, std::optional<host::GlProbe>& glProbe)
      : options_(options),
        machine_(machine),
        folders_(folders),
        messages_(messages),
        signals_(options.windowless()) {
    try {
      wire(glProbe);
    } catch (...) {
      // Nothing has run: what was made goes, and the earlier file stays.
      machine_.setHostHooks(nullptr);
      machine_.setAudioSink(nullptr);
      if (wav_) wav_->discard();
      throw;
    }
  }
  ~Run() {
    machine_.setHostHooks(nullptr);
    machine_.setAudioSink(nullptr);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Runs the program to its end, finishes every output and says what is to
  // be said; the exit status.
  int play() {
    Outcome outcome = runProgram();
    // Ended from outside (say at the device prompt): the file the program
    // created for the answer goes when nothing was written into it.
    if (!outcome.exited) machine_.dos().abandonUnwrittenFiles();
    if (outcome.exited && recorder_ && !outcome.nothingShown) holdLastScreen(outcome);
    machine_.setHostHooks(nullptr);
    machine_.setAudioSink(nullptr);
    if (outcome.nothingShown) {
      discardOutputs();
    } else {
      finishOutputs(outcome);
    }
    tellTheEnd(outcome);
    if (window_ && outcome.exited) {
      try {
        window_->linger(machine_);
      } catch (const host::HostFailure&) {
        // The window went while lingering: nothing is left to show.
      }
    }
    return outcome.status;
  }

 private:
  void wire(std::optional<host::GlProbe>& glProbe) {
    const host::Options& options = options_;
    platform::Machine& machine = machine_;
    // The files first, so that one that cannot be made is told before an
    // encoder or a window starts.
    std::unique_ptr<host::OutputFile> flipDump;
    if (!options.dumpFlips.empty())
      flipDump = std::make_unique<host::OutputFile>(options.dumpFlips);
    if (!options.wav.empty()) wav_ = std::make_unique<host::WavWriter>(options.wav);
    if (!options.record.empty()) recording_ = std::make_unique<host::OutputFile>(options.record);
    recorder_ = startRecorder(options, recording_.get(), signals_);
    if (!options.windowless()) {
      window_ = host::Window::open(options, glProbe ? &*glProbe : nullptr);
      glProbe.reset();
      window_->savePicturesIn(folders_.pictures);
      if (messages_.keeping()) window_->showMessagesFrom(&messages_);
    }
    session_ = std::make_unique<host::Session>(
        options,
        host::SessionParts{std::move(flipDump), window_.get(), recorder_.get(), &signals_,
                           // What only the show knows (the page it draws), for the page exports.
                           [this]() -> std::optional<std::uint32_t> {
                             if (!probe_.attached()) return std::nullopt;
                             return probe_.read().drawnOffset;
                           }});
    if (window_ && !options.mute) {
      speaker_ = std::make_unique<host::SdlAudio>(host::SdlAudio::Options{options.latencyMs});
      audio_.add(speaker_.get());
      // The panels' trace: what the sound output is sent.
      audio_.add(&sampleTrace_);
    }
    audio_.add(wav_.get());
    audio_.add(recorder_.get());

    // The playback gives the keys and replays the run up to --start-at; the
    // session and the sinks hear it from there.
    // The probe reads the run's own machine, never the one of a pre-run
    // that lists the chapters ahead (whose end would leave it detached).
    playback_ = std::make_unique<hostkit::Playback>(
        machine,
        [this](platform::Machine& m) {
          show::RunProgram(m, nullptr, &m == &machine_ ? &probe_ : nullptr);
        },
        options.keys);
    playback_->setLive(session_.get(), audio_.empty() ? nullptr : &audio_);
    if (options.startAt) playback_->startAt(*options.startAt);
    if (window_) {
      window_->setKeyInput([this](std::uint16_t code) { playback_->press(code); });
      window_->setPlayback(playback_.get());
      window_->attachSignals(&signals_);
      if (speaker_) {
        window_->setSoundBreak([s = speaker_.get()] { s->restart(); });
        window_->setSoundMute([s = speaker_.get()](bool muted) { s->setMuted(muted); });
      }
      window_->setShowFacts([this] { return showFacts(probe_); });
      if (speaker_) window_->setSampleTrace(&sampleTrace_);
    }
  }

  Outcome runProgram() {
    Outcome outcome;
    try {
      playback_->run();
    } catch (const platform::ProcessExit& exit) {
      outcome.status = exit.status;
      outcome.exited = true;
      if (!session_->wentLive()) {
        std::cerr << "tarmelin: the program ended at refresh " << playback_->refresh()
                  << ", before --start-at; nothing was shown or written\n";
        // The files asked for are not there: a failure, whatever the
        // program's own status.
        outcome.nothingShown = true;
        if (writesFiles(options_)) outcome.status = 1;
      }
    } catch (const host::EndBeforeStart& end) {
      std::cerr << "tarmelin: " << end.message << "\n";
      outcome.status = 2;
      outcome.nothingShown = true;
    } catch (const host::EndRun& end) {
      outcome.status = end.status;
      outcome.signal = end.signal;
      // A signal in the replay to the start: no file was begun.
      outcome.nothingShown = !session_->wentLive();
    } catch (const platform::NoMoreInput&) {
      finishing(outcome, [&] { session_->finish(); });  // the progress line ends before the message
      std::cerr << "tarmelin: the program waits for a key, and in a headless run none can come; "
                   "give it keys with --keys F:KEY,... (for example --keys 0:1 for the device "
                   "prompt)\n";
      outcome.status = 3;
    } catch (const host::HostFailure& failure) {
      outcome.status = fail(failure.what());
    }
    return outcome;
  }

  // The program ends as its last screen reaches full brightness: a video
  // keeps that screen up for two seconds more, so that it ends on the
  // finished credits rather than on the last step of their fade.
  void holdLastScreen(Outcome& outcome) {
    try {
      finishing(outcome, [&] { machine_.idle(kHeldAfterExitNs); });
    } catch (const host::EndRun& end) {
      // A signal in the hold ends the run as at any other time; the
      // --duration bound reached there leaves the program's own status.
      if (end.signal) {
        outcome.status = end.status;
        outcome.signal = end.signal;
      }
    }
  }

  // Once the program has run, a failing output is told and the others are
  // still finished.
  void finishOutputs(Outcome& outcome) {
    finishing(outcome, [&] { session_->finish(); });
    // A screenshot never reached fails a run that else went well; one that
    // already failed, or a signal ended, keeps its own status.
    const int statusBefore = outcome.status;
    finishing(outcome, [&] { session_->requireScreenshotsTaken(); });
    if (statusBefore != 0) outcome.status = statusBefore;
    finishing(outcome, [&] {
      if (!recorder_) return;
      if (!recorder_->finish()) {
        recording_->discard();
        // A failure during the run has been told already.
        if (recorder_->failed()) return;
        throw host::HostFailure(options_.record.string() + ": " + recorder_->error());
      }
      recording_->commit();
    });
    finishing(outcome, [&] {
      if (wav_) wav_->finish();
    });
  }

  // A run that showed nothing puts no output in place: each file that was
  // there stays as it was.
  void discardOutputs() {
    session_->discard();
    if (recorder_) {
      recorder_->finish();
      recording_->discard();
    }
    if (wav_) wav_->discard();
  }

  void tellTheEnd(const Outcome& outcome) const {
    // After "File create error." on the console: where, and the system's words.
    if (const std::string failure = machine_.dos().createFailure(); !failure.empty()) {
      std::cerr << "tarmelin: " << failure
                << (options_.desktop
                        ? "; from the menu the device choice is kept in that folder, so let it be "
                          "written to\n"
                        : "; the device choice is kept in the folder tarmelin runs in, so run it "
                          "in one it can write to\n");
    }
    if (outcome.signal) {
      std::cerr << "tarmelin: ended by " << host::signalName(outcome.signal)
                << (outcome.status == 128 + outcome.signal ? "; what was written so far is complete"
                                                           : "")
                << "\n";
    }
  }

  // Runs `step`; a HostFailure from it is told and makes the status 1.
  template <typename Step>
  static void finishing(Outcome& outcome, Step&& step) {
    try {
      step();
    } catch (const host::HostFailure& failure) {
      outcome.status = fail(failure.what());
    }
  }

  const host::Options& options_;
  platform::Machine& machine_;
  const host::RunFolders& folders_;
  host::MenuMessages& messages_;
  // The signals that ask for an end end the run between refreshes so that
  // every file is finished; with a window, Ctrl+C and SIGTERM are its close.
  host::InterruptSignals signals_;
  show::ShowProbe probe_;
  std::unique_ptr<host::OutputFile> recording_;  // where the encoder writes until it is done
  std::unique_ptr<host::Recorder> recorder_;
  std::unique_ptr<host::Window> window_;
  std::unique_ptr<host::Session> session_;
  std::unique_ptr<host::SdlAudio> speaker_;
  host::SampleTrace sampleTrace_;
  std::unique_ptr<hostkit::Playback> playback_;
  std::unique_ptr<host::WavWriter> wav_;
  host::AudioFanout audio_;
};

int run(int argc, char** argv, host::MenuMessages& messages) {
  host::Options options;
  if (const auto status =
          host::parseCommandLine({argv, argv + argc}, options, std::cout, std::cerr)) {
    return *status;
  }
  // Started from Explorer, the program keeps its files as from the menu.
  options.desktop = options.desktop || host::startedFromDesktop();
  if (options.desktop) messages.keep();
  const host::RunFolders folders = host::runFolders(
      options.desktop, host::executableFolder(argv[0]), host::FolderEnvironment::current());

  // No display, no window: said at once, rather than a window nobody sees.
  // With --present auto, the machine's GL is asked meanwhile, in a child
  // process of its own.
  std::optional<host::GlProbe> glProbe;
  if (!options.windowless() && options.present == host::PresentPath::Auto) glProbe.emplace();
  if (!options.windowless()) host::requireDisplay();

  // The program file is looked for before anything starts, so that nobody
  // answers the device prompt only to learn that it is missing (the
  // program still reads it in its own order).
  platform::Machine machine(machineSettings(options, folders));
  refuseOverlappingFiles(options, machine, folders, requireProgramFile(machine, folders));

  requireOwnDeviceChoice(machine, folders);
  Run run(options, machine, folders, messages, glProbe);
  return run.play();
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file: a closed standard stream would lend its
  // number to the next one.
  if (!tar::host::holdStandardStreams()) return 1;
  // Started from the menu, what stderr says reaches the user too.
  tar::host::MenuMessages messages;
  int status = 1;
  try {
    status = run(argc, argv, messages);
  } catch (const std::exception& e) {
    std::cerr << "tarmelin: " << e.what() << "\n";
  }
  messages.tellFailure(status);
  return status;
}
