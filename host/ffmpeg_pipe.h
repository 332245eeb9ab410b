// A video encoder run as a child process: ffmpeg, fed raw RGB frames and raw
// 16-bit audio through two pipes of its own (never through a shell).
#pragma once

#include <sys/types.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/unique_fd.h"
#include "hostkit/geometry.h"

namespace tar::host {

class InterruptSignals;

struct EncoderSettings {
  std::filesystem::path output;
  hostkit::Size frameSize{1280, 960};
  std::string preset = "fast";  // x264 preset (mp4, mkv)
  int crf = 18;
  // .mkv in FFV1 with FLAC (see losslessVideo); .apng and .gif always are.
  bool lossless = false;
  int audioRateHz = 48000;  // mono signed 16-bit samples
  std::string program = "ffmpeg";
  // An encoder that takes nothing and does nothing (no processor time) for
  // this long, while there is something for it, has failed.
  std::chrono::milliseconds stallLimit{10'000};
  // A signal noted there ends every wait for the encoder (see finish()).
  const InterruptSignals* signals = nullptr;
};

enum class Container { Mp4, WebM, Matroska, Apng, Gif };

// The container named by the output's extension (.mp4, .webm, .mkv, .apng,
// .gif; any case), or nothing.
std::optional<Container> containerFor(const std::filesystem::path& output);

// Whether the recording keeps every pixel's colour: then the frames go to
// the encoder as RGB (.apng, FFV1 in .mkv) or as indices with the picture's
// palette (.gif), not as 4:2:0; .apng and .gif hold no sound.
bool losslessVideo(Container container, bool lossless);
bool holdsSound(Container container);

// File descriptors the child reads video and audio from.
inline constexpr int kVideoFd = 3;
inline constexpr int kAudioFd = 4;

// The names the encoder reads its frames and its sound from: the
// descriptors above, or on Windows, where a child has none but its standard
// streams, the named pipes made for it.
struct EncoderInputs {
  std::string video = "pipe:3";
  std::string audio = "pipe:4";
};

// VP9's tile columns for a frame this wide, as ffmpeg takes them (log2 of
// the count): as many as fit at 256 pixels or more each.
int vp9TileColumnsLog2(int width);

// The largest frame ffmpeg takes: its picture checks want (width + 128) *
// (height + 128) below 2^31 / 8 (16,254 square; 16384x16128).
bool encoderTakesFrame(hostkit::Size frame);

// The argument list (program name first); the output as a file: URL of its
// absolute path, so that no name is taken as an address or an option. Video: yuv420p frames
// (lossless: rgb24, or pal8 for .gif) at 25,175,000 / 359,200 frames a
// second (the display's refresh, exactly); audio: s16le mono, which a
// container without sound still reads, into a second output that keeps
// nothing. Everything that could make two runs differ (encoder
// threads, metadata, version tags) is fixed.
std::vector<std::string> ffmpegArguments(const EncoderSettings& settings, Container container,
                                         const EncoderInputs& inputs = {});

class FfmpegPipe {
 public:
  // Starts the child. Throws HostFailure with one line for the user
  // (ffmpeg missing, pipes or process unavailable).
  static std::unique_ptr<FfmpegPipe> start(const EncoderSettings& settings);
  ~FfmpegPipe();  // stops the child (and its process group) if finish() was not called
  FfmpegPipe(const FfmpegPipe&) = delete;
  FfmpegPipe& operator=(const FfmpegPipe&) = delete;

  // One frame (yuv420p: width * height * 3 / 2 bytes; see ffmpegArguments). False when the
  // encoder has failed: ended, stopped reading, or stalled (error() then
  // says so, once, and the child is gone). After a signal nothing waits:
  // what the pipes do not take stays queued for finish().
  bool writeVideo(std::span<const std::uint8_t> frame);
  bool writeAudio(std::span<const std::int16_t> samples);
  // Sends what is queued, closes both pipes and waits for the child. True
  // when it ended well. After a signal the encoder has a few seconds while
  // it works (and less once it idles); then, or at a second signal, it is
  // stopped and the recording is incomplete.
  bool finish();
  const std::string& error() const { return error_; }
  // The command line the child was started with (its inputs' names as this
  // system gives them).
  const std::vector<std::string>& arguments() const { return arguments_; }

 private:
  static constexpr std::size_t kQueuedFrames = 8;
  // What only one system's child needs (on Windows: the process, its job
  // and the named pipes with their writes in flight); nothing elsewhere.
  struct SystemState;
  enum class Pumped { Done, Failed, Cut };  // Cut: a signal ended the wait
  FfmpegPipe() = default;
  // Writes what the pipes take, waiting until no more than `maxVideoBytes`
  // of frames are left queued (and, with `drain`, until all sound is sent).
  Pumped pump(std::size_t maxVideoBytes, bool drain = false);
  // What every system shares (ffmpeg_watch.cpp): the clock, the waits'
  // limits, and how a failure or the end is told.
  static constexpr int kPollMs = 50;  // how often a wait looks at the child
  static std::int64_t nowNs();
  static std::string secondsText(std::int64_t ns);  // "12 s", or "0.3 s" below a second
  // Whether an encoder idle for `idleNs` while there is something for it
  // has failed: past its stall limit, or beside a full disk.
  bool stalled(std::int64_t idleNs) const;
  // After a wait of pump() in which nothing was taken: Failed when the
  // child has ended or stalled, Cut after a signal (not waited for then:
  // the run ends at the next refresh, and finish() gives what is queued
  // its time; with `drain`, once cutShort() says so); else nothing.
  std::optional<Pumped> afterIdleWait(bool drain);
  // Whether waiting for the child should end now: a second signal, or the
  // time after the first is up (or it idles then).
  bool cutShort(std::int64_t idleNs);
  // Each system's (posix/, windows/): whether both pipes are open; closing
  // them (the encoder reads what they hold, then its input ends); waiting
  // up to `ms` for the child to end (true once it has, reaped); whether it
  // ended of itself with status 0 (then nothing of it is left to stop).
  bool pipesOpen() const;
  void closePipes();
  bool waitForChild(int ms);
  bool endedWell();
  // Processor time the child has used, in clock ticks (-1: unknown).
  long cpuTicks() const;
  // Time since the child last took bytes or used the processor.
  std::int64_t idleNs();
  // Reaps the child if it has ended; true then.
  bool reaped();
  // Ends the child's process group (SIGTERM, then SIGKILL) and reaps it.
  void stopChild();
  // Closes the pipes, lets the child end (or stops it), and sets error_
  // from `what` and how it ended. Always false.
  bool fail(const std::string& what);
  std::string howItEnded() const;
  // Whether the output's disk has next to nothing free.
  bool diskFull() const;

  pid_t child_ = -1;  // until reaped
  pid_t group_ = -1;  // its process group, until stopped
  int status_ = -1;   // its wait status once reaped
  EncoderSettings settings_;
  std::vector<std::string> arguments_;
  std::int64_t progressNs_ = 0;  // when it last took bytes or used the processor
  long lastTicks_ = -1;
  std::int64_t signalSeenNs_ = -1;
  UniqueFd videoFd_;
  UniqueFd audioFd_;
  std::string error_;
  std::deque<std::vector<std::uint8_t>> video_;  // frames not yet (fully) written
  std::size_t videoSent_ = 0;                    // bytes of video_.front() written
  std::size_t videoQueued_ = 0;                  // bytes of video_ not yet written
  std::size_t frameBytes_ = 0;
  std::vector<std::uint8_t> spare_;  // a written frame's buffer, for reuse
  std::vector<std::uint8_t> audio_;
  std::size_t audioSent_ = 0;
  std::unique_ptr<SystemState> system_;
};

}  // namespace tar::host
