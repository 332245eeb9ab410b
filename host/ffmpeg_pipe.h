// A video encoder run as a child process: ffmpeg, fed raw RGB frames and raw
// 16-bit audio through two pipes of its own (never through a shell).
#pragma once

#include <sys/types.h>

#include <bit>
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

struct EncoderSettings {
  std::filesystem::path output;
  Size frameSize{1280, 960};
  std::string preset = "fast";  // x264 preset (mp4, mkv)
  int crf = 18;
  int audioRateHz = 48000;  // mono signed 16-bit samples
  std::string program = "ffmpeg";
};

enum class Container { Mp4, WebM, Matroska };

// The container named by the output's extension (.mp4, .webm, .mkv; any
// case), or nothing.
std::optional<Container> containerFor(const std::filesystem::path& output);

// File descriptors the child reads video and audio from.
inline constexpr int kVideoFd = 3;
inline constexpr int kAudioFd = 4;

// VP9's tile columns for a frame this wide, as ffmpeg takes them (log2 of
// the count): as many as fit at 256 pixels or more each.
int vp9TileColumnsLog2(int width);

// The argument list (program name first). Video: yuv420p frames at
// 25,175,000 / 359,200 frames a second (the display's refresh, exactly);
// audio: s16le mono. Everything that could make two runs differ (encoder
// threads, metadata, version tags) is fixed.
std::vector<std::string> ffmpegArguments(const EncoderSettings& settings, Container container);

class FfmpegPipe {
 public:
  // Starts the child. Throws HostFailure with one line for the user
  // (ffmpeg missing, pipes or process unavailable).
  static std::unique_ptr<FfmpegPipe> start(const EncoderSettings& settings);
  ~FfmpegPipe();  // kills the child if finish() was not called
  FfmpegPipe(const FfmpegPipe&) = delete;
  FfmpegPipe& operator=(const FfmpegPipe&) = delete;

  // One yuv420p frame (width * height * 3 / 2 bytes). False when the
  // encoder has gone (error() then says so).
  bool writeVideo(std::span<const std::uint8_t> frame);
  bool writeAudio(std::span<const std::int16_t> samples);
  // Closes both pipes and waits for the child. True when it ended well.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  static constexpr std::size_t kQueuedFrames = 8;
  FfmpegPipe() = default;
  // Writes what the pipes take, waiting until no more than `maxVideoBytes`
  // of frames are left queued (and, with `drain`, until all sound is sent).
  bool pump(std::size_t maxVideoBytes, bool drain = false);
  bool fail(const char* what);

  pid_t child_ = -1;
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
};

}  // namespace tar::host
