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
#include "host/gl_probe.h"
#include "host/interrupt_signals.h"
#include "host/options.h"
#include "host/recorder.h"
#include "host/sdl_audio.h"
#include "host/session.h"
#include "host/wav_writer.h"
#include "host/window.h"
#include "hostkit/playback.h"
#include "platform/dos.h"
#include "platform/host_hooks.h"
#include "platform/lower_case.h"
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
  const std::string name = platform::lowerCase(dosName);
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

int run(int argc, char** argv) {
  host::Options options;
  if (const auto status =
          host::parseCommandLine({argv, argv + argc}, options, std::cout, std::cerr)) {
    return *status;
  }

  // No display, no window: said at once, rather than a window nobody sees.
  // With --present auto, the machine's GL is asked meanwhile, in a child
  // process of its own.
  std::optional<host::GlProbe> glProbe;
  if (!options.windowless() && options.present == host::PresentPath::Auto) glProbe.emplace();
  if (!options.windowless()) host::requireDisplay();

  // The program file is looked for before anything starts, so that nobody
  // answers the device prompt only to learn that it is missing (the
  // program still reads it in its own order).
  platform::Machine machine(machineSettings(options, argv[0]));
  requireProgramFile(machine);

  // The signals that ask for an end end the run between refreshes so that
  // every file is finished; with a window, Ctrl+C and SIGTERM are its close.
  host::InterruptSignals signals(options.windowless());
  host::Session session(options);
  session.attachSignals(&signals);
  session.open();

  std::unique_ptr<host::Recorder> recorder;
  if (!options.record.empty()) {
    host::EncoderSettings encoder;
    encoder.output = options.record;
    encoder.frameSize = options.recordSize;
    encoder.preset = options.preset;
    encoder.signals = &signals;
    const auto container = host::containerFor(encoder.output);
    if (options.verbose && container) {
      std::cerr << "tarmelin: encoder:";
      for (const auto& a : host::ffmpegArguments(encoder, *container)) std::cerr << " " << a;
      std::cerr << "\n";
    }
    recorder =
        std::make_unique<host::Recorder>(host::FfmpegPipe::start(encoder), options.recordSize);
    session.attachRecorder(recorder.get());
  }

  std::unique_ptr<host::Window> window;
  if (!options.windowless()) {
    window = host::Window::open(options, glProbe ? &*glProbe : nullptr);
    glProbe.reset();
    session.attachWindow(window.get());
  }

  host::AudioFanout audio;
  std::unique_ptr<host::SdlAudio> speaker;
  if (window && !options.mute) {
    speaker = std::make_unique<host::SdlAudio>(host::SdlAudio::Options{options.latencyMs});
    audio.add(speaker.get());
  }
  std::unique_ptr<host::WavWriter> wav;
  if (!options.wav.empty()) {
    wav = std::make_unique<host::WavWriter>(options.wav);
    audio.add(wav.get());
  }
  audio.add(recorder.get());

  // The playback gives the keys and replays the run up to --start-at; the
  // session and the sinks hear it from there.
  host::Playback playback(
      machine, [](platform::Machine& m) { show::RunProgram(m); }, options.keys);
  playback.setLive(&session, audio.empty() ? nullptr : &audio);
  if (options.startAt) playback.startAt(*options.startAt);
  if (window) {
    window->setKeyInput([&playback](std::uint16_t code) { playback.press(code); });
    window->setPlayback(&playback);
    window->attachSignals(&signals);
    if (speaker) window->setSoundBreak([s = speaker.get()] { s->restart(); });
  }
  // An empty intro.cfg holds no choice (a run ended at the prompt by an
  // earlier version left one): without it the program asks again.
  machine.dos().removeEmptyFile(show::kDeviceChoiceFile);

  int status = 0;
  bool ended = false;
  int interruptedBy = 0;
  // Once the program has run, a failing output is told and the others are
  // still finished.
  auto finishing = [&status](auto&& step) {
    try {
      step();
    } catch (const host::HostFailure& failure) {
      status = fail(failure.what());
    }
  };
  try {
    playback.run();
  } catch (const platform::ProcessExit& exit) {
    status = exit.status;
    ended = true;
    if (!playback.live()) {
      std::cerr << "tarmelin: the program ended at refresh " << playback.refresh()
                << ", before --start-at; nothing was shown or written\n";
    }
  } catch (const host::EndRun& end) {
    status = end.status;
    interruptedBy = end.signal;
  } catch (const platform::NoMoreInput&) {
    finishing([&] { session.finish(); });  // the progress line ends before the message
    std::cerr
        << "tarmelin: the program waits for a key, and in a headless run none can come; "
           "give it keys with --keys F:KEY,... (for example --keys 0:1 for the device prompt)\n";
    status = 3;
  } catch (const host::HostFailure& failure) {
    status = fail(failure.what());
  }
  // Ended from outside (say at the device prompt): the file the program
  // created for the answer goes when nothing was written into it.
  if (!ended) machine.dos().abandonUnwrittenFiles();
  if (ended && recorder) {
    // The program ends as its last screen reaches full brightness: a video
    // keeps that screen up for two seconds more, so that it ends on the
    // finished credits rather than on the last step of their fade.
    try {
      finishing([&] { machine.idle(kHeldAfterExitNs); });
    } catch (const host::EndRun& end) {
      // A signal in the hold ends the run as at any other time; the
      // --duration bound reached there leaves the program's own status.
      if (end.signal) {
        status = end.status;
        interruptedBy = end.signal;
      }
    }
  }
  machine.setHostHooks(nullptr);
  machine.setAudioSink(nullptr);

  finishing([&] { session.finish(); });
  finishing([&] {
    // A failure during the run has been told already.
    if (recorder && !recorder->finish() && !recorder->failed()) {
      throw host::HostFailure(options.record.string() + ": " + recorder->error());
    }
  });
  finishing([&] {
    if (wav) wav->finish();
  });
  // After "File create error." on the console: where, and the system's words.
  if (const std::string failure = machine.dos().createFailure(); !failure.empty()) {
    std::cerr << "tarmelin: " << failure
              << "; the device choice is kept in the folder tarmelin runs in, so run it in one "
                 "it can write to\n";
  }
  if (interruptedBy) {
    std::cerr << "tarmelin: ended by " << host::signalName(interruptedBy)
              << (status == 128 + interruptedBy ? "; what was written so far is complete" : "")
              << "\n";
  }
  if (window && ended) {
    try {
      window->linger(machine);
    } catch (const host::HostFailure&) {
      // The window went while lingering: nothing is left to show.
    }
  }
  return status;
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
