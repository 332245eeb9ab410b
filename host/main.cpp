// tarmelin: the show on its emulated PC, in a window or headless.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "host/audio_fanout.h"
#include "host/display_check.h"
#include "host/ffmpeg_pipe.h"
#include "host/interrupt_signals.h"
#include "host/options.h"
#include "host/recorder.h"
#include "host/sdl_audio.h"
#include "host/session.h"
#include "host/wav_writer.h"
#include "host/window.h"
#include "hostkit/lower_case.h"
#include "hostkit/playback.h"
#include "platform/dos.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "show/program.h"

namespace {

namespace fs = std::filesystem;
using namespace tar;

fs::path executableFolder(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path();
}

platform::MachineSettings machineSettings(const host::Options& o, const char* argv0) {
  platform::MachineSettings s;
  s.freeMemoryBytes = o.freeMemory;
  s.pollNs = o.pollNs;
  s.lpt1 = o.lpt1;
  s.lpt2 = o.lpt2;
  s.soundBlaster = !o.noSoundBlaster;
  s.currentDirectory = ".";
  s.programDirectory = executableFolder(argv0);
  return s;
}

constexpr platform::Nanos kHeldAfterExitNs = 2'000'000'000;

// Throws HostFailure saying why when the program file cannot be opened.
void requireProgramFile(platform::Machine& machine) {
  platform::Dos& dos = machine.dos();
  const std::string dosName = machine.settings().programFileName;
  const std::string name = host::lowerCase(dosName);
  if (const auto handle = dos.open(dosName, 0)) {
    dos.close(*handle);
    return;
  }
  switch (dos.extendedError()) {
    case platform::Dos::kFileNotFound:
      throw host::HostFailure(
          name + " (the program file with the show's art and music) is " +
          dos.describeNotFound(dosName) +
          "; ./build.sh writes it beside tarmelin, or run tarmelin in a folder that holds it");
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

// The recording the options ask for, its encoder started; null without one.
std::unique_ptr<host::Recorder> startRecorder(const host::Options& options) {
  if (options.record.empty()) return nullptr;
  host::EncoderSettings encoder;
  encoder.output = options.record;
  encoder.frameSize = options.recordSize;
  encoder.preset = options.preset;
  const auto container = host::containerFor(encoder.output);
  if (options.verbose && container) {
    std::cerr << "tarmelin: encoder:";
    for (const auto& a : host::ffmpegArguments(encoder, *container)) std::cerr << " " << a;
    std::cerr << "\n";
  }
  return std::make_unique<host::Recorder>(host::FfmpegPipe::start(encoder), options.recordSize);
}

// How the program's run came to an end.
struct Outcome {
  int status = 0;
  bool exited = false;  // the program ended itself (DOS exit)
  int signal = 0;       // the signal that ended it, or 0
};

// One run of the program with everything the options ask for: the outputs,
// the window and the sound sinks, wired to the machine when made (in the
// order that a failure is told before anything is started that it would
// leave half done), and finished in the order their messages belong.
class Run {
 public:
  Run(const host::Options& options, platform::Machine& machine)
      : options_(options), machine_(machine) {
    // Without a window, Ctrl+C and SIGTERM end the run between refreshes so
    // that every file is finished; the window takes them as its own close.
    if (options.windowless()) signals_.emplace();
    recorder_ = startRecorder(options);
    if (!options.windowless()) window_ = host::Window::open(options);
    session_ = std::make_unique<host::Session>(
        options,
        host::SessionParts{window_.get(), recorder_.get(), signals_ ? &*signals_ : nullptr});
    if (window_ && !options.mute) {
      speaker_ = std::make_unique<host::SdlAudio>(host::SdlAudio::Options{options.latencyMs});
      audio_.add(speaker_.get());
    }
    if (!options.wav.empty()) {
      wav_ = std::make_unique<host::WavWriter>(options.wav);
      audio_.add(wav_.get());
    }
    audio_.add(recorder_.get());

    // The playback gives the keys and replays the run up to --start-at; the
    // session and the sinks hear it from there.
    playback_ = std::make_unique<host::Playback>(
        machine, [](platform::Machine& m) { show::RunProgram(m); }, options.keys);
    playback_->setLive(session_.get(), audio_.empty() ? nullptr : &audio_);
    if (options.startAt) playback_->startAt(*options.startAt);
    if (window_)
      window_->setKeyInput([p = playback_.get()](std::uint16_t code) { p->press(code); });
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
    if (outcome.exited && recorder_) holdLastScreen(outcome);
    machine_.setHostHooks(nullptr);
    machine_.setAudioSink(nullptr);
    finishOutputs(outcome);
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
  Outcome runProgram() {
    Outcome outcome;
    try {
      playback_->run();
    } catch (const platform::ProcessExit& exit) {
      outcome.status = exit.status;
      outcome.exited = true;
      if (!playback_->live()) {
        std::cerr << "tarmelin: the program ended at refresh " << playback_->refresh()
                  << ", before --start-at; nothing was shown or written\n";
      }
    } catch (const host::EndRun& end) {
      outcome.status = end.status;
      outcome.signal = end.signal;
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
    finishing(outcome, [&] {
      if (recorder_ && !recorder_->finish()) {
        throw host::HostFailure(options_.record.string() + ": " + recorder_->error());
      }
    });
    finishing(outcome, [&] {
      if (wav_) wav_->finish();
    });
  }

  void tellTheEnd(const Outcome& outcome) const {
    // After "File create error." on the console: where, and the system's words.
    if (const std::string failure = machine_.dos().createFailure(); !failure.empty()) {
      std::cerr << "tarmelin: " << failure
                << "; the device choice is kept in the folder tarmelin runs in, so run it in one "
                   "it can write to\n";
    }
    if (outcome.signal) {
      std::cerr << "tarmelin: ended by " << host::signalName(outcome.signal)
                << "; what was written so far is complete\n";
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
  std::optional<host::InterruptSignals> signals_;
  std::unique_ptr<host::Recorder> recorder_;
  std::unique_ptr<host::Window> window_;
  std::unique_ptr<host::Session> session_;
  std::unique_ptr<host::Playback> playback_;
  std::unique_ptr<host::SdlAudio> speaker_;
  std::unique_ptr<host::WavWriter> wav_;
  host::AudioFanout audio_;
};

int run(int argc, char** argv) {
  host::Options options;
  if (const auto status =
          host::parseCommandLine({argv, argv + argc}, options, std::cout, std::cerr)) {
    return *status;
  }

  // No display, no window: said at once, rather than a window nobody sees.
  if (!options.windowless()) host::requireDisplay();

  // The program file is looked for before anything starts, so that nobody
  // answers the device prompt only to learn that it is missing (the
  // program still reads it in its own order).
  platform::Machine machine(machineSettings(options, argv[0]));
  requireProgramFile(machine);

  Run run(options, machine);
  // An empty intro.cfg holds no choice (a run ended at the prompt by an
  // earlier version left one): without it the program asks again.
  machine.dos().removeEmptyFile(show::kDeviceChoiceFile);
  return run.play();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tarmelin: " << e.what() << "\n";
    return 1;
  }
}
