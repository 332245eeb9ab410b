#include "host/ffmpeg_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_failure.h"
#include "platform/lower_case.h"
#include "platform/refresh_rate.h"

extern char** environ;

namespace tar::host {

std::optional<Container> containerFor(const std::filesystem::path& output) {
  const std::string ext = platform::lowerCase(output.extension().string());
  if (ext == ".mp4") return Container::Mp4;
  if (ext == ".webm") return Container::WebM;
  if (ext == ".mkv") return Container::Matroska;
  return std::nullopt;
}

int vp9TileColumnsLog2(int width) {
  // Tiles are at least 256 pixels wide, and at most 64 across.
  int log2 = 0;
  while (log2 < 6 && (256 << (log2 + 1)) <= width) ++log2;
  return log2;
}

std::vector<std::string> ffmpegArguments(const EncoderSettings& s, Container container) {
  const std::string size =
      std::to_string(s.frameSize.width) + "x" + std::to_string(s.frameSize.height);
  // clang-format off
  std::vector<std::string> a = {
      s.program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
      // Inputs: the frames, then the sound. Both formats are given in full,
      // so nothing is probed: a probe that read ahead in one pipe while this
      // side waits to write the other would never end.
      "-probesize", "32", "-analyzeduration", "0",
      "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size", size,
      "-framerate", platform::refreshRateFraction(), "-i", "pipe:" + std::to_string(kVideoFd),
      "-thread_queue_size", "256", "-probesize", "32", "-analyzeduration", "0",
      "-f", "s16le", "-ar", std::to_string(s.audioRateHz), "-ac", "1",
      "-i", "pipe:" + std::to_string(kAudioFd),
      "-map", "0:v", "-map", "1:a",
      // The frames come converted (see yuv_frame.h); this only labels them.
      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
      "-chroma_sample_location", "center",
      // Left to choose, the encoders take their thread count from the
      // processors they see, and their bytes then differ from machine to
      // machine (x264 at any other count, VP9 on one processor): a fixed
      // count, enough for a machine of 16 processors, keeps them the same.
      "-threads", "16",
  };
  // clang-format on
  auto add = [&a](std::initializer_list<const char*> more) {
    a.insert(a.end(), more.begin(), more.end());
  };
  switch (container) {
    case Container::Mp4:
    case Container::Matroska:
      add({"-c:v", "libx264", "-preset"});
      a.push_back(s.preset);
      add({"-crf"});
      a.push_back(std::to_string(s.crf));
      if (container == Container::Mp4) {
        add({"-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k", "-f", "mp4"});
      } else {
        add({"-c:a", "flac", "-f", "matroska"});
      }
      break;
    case Container::WebM:
      // Rows and tile columns in parallel, at a speed setting that keeps up
      // with the show at the default size.
      add({"-c:v", "libvpx-vp9", "-row-mt", "1", "-tile-columns"});
      a.push_back(std::to_string(vp9TileColumnsLog2(s.frameSize.width)));
      add({"-deadline", "realtime", "-cpu-used", "6", "-b:v", "0", "-crf"});
      a.push_back(std::to_string(s.crf + 13));
      add({"-c:a", "libopus", "-b:a", "128k", "-f", "webm"});
      break;
  }
  add({"-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a",
       "+bitexact"});
  a.push_back(s.output.string());
  return a;
}

namespace {

struct Pipe {
  UniqueFd readEnd, writeEnd;
};

// A pipe whose ends are both close-on-exec and above the descriptors the
// child is given, so that dup2 into them always clears close-on-exec.
std::optional<Pipe> makePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const UniqueFd first(fds[0]), second(fds[1]);
  Pipe pipe{UniqueFd(fcntl(first.get(), F_DUPFD_CLOEXEC, kAudioFd + 1)),
            UniqueFd(fcntl(second.get(), F_DUPFD_CLOEXEC, kAudioFd + 1))};
  if (!pipe.readEnd || !pipe.writeEnd) return std::nullopt;
  return pipe;
}

}  // namespace

std::unique_ptr<FfmpegPipe> FfmpegPipe::start(const EncoderSettings& settings) {
  const auto container = containerFor(settings.output);
  if (!container) {
    throw HostFailure(settings.output.string() +
                      ": unknown recording format (use .mp4, .webm or .mkv)");
  }
  // A vanished encoder must show as a failed write, not end this process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);

  std::optional<Pipe> video = makePipe();
  std::optional<Pipe> audio = video ? makePipe() : std::nullopt;
  if (!video || !audio) {
    throw HostFailure(std::string("cannot make pipes for ffmpeg: ") + std::strerror(errno));
  }
  for (const UniqueFd* fd : {&video->writeEnd, &audio->writeEnd}) {
    fcntl(fd->get(), F_SETPIPE_SZ, 1 << 20);
    fcntl(fd->get(), F_SETFL, fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
  }

  const auto arguments = ffmpegArguments(settings, *container);
  std::vector<char*> argv;
  for (const auto& s : arguments) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, video->readEnd.get(), kVideoFd);
  posix_spawn_file_actions_adddup2(&actions, audio->readEnd.get(), kAudioFd);
  // A process group of its own: Ctrl+C at the terminal reaches this
  // program, which then finishes the encoder by closing its pipes, and not
  // the encoder, which would stop short of what it was given.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int rc =
      posix_spawnp(&pid, settings.program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child holds the read ends now.
  video->readEnd.reset();
  audio->readEnd.reset();
  if (rc != 0) {
    if (rc == ENOENT) {
      throw HostFailure("recording needs ffmpeg, and \"" + settings.program +
                        "\" was not found on the PATH (install the ffmpeg package)");
    }
    throw HostFailure("cannot start " + settings.program + ": " + std::strerror(rc));
  }
  std::unique_ptr<FfmpegPipe> p(new FfmpegPipe);
  p->child_ = pid;
  p->videoFd_ = std::move(video->writeEnd);
  p->audioFd_ = std::move(audio->writeEnd);
  return p;
}

FfmpegPipe::~FfmpegPipe() {
  // The pipes close before the child is waited for.
  videoFd_.reset();
  audioFd_.reset();
  if (child_ > 0) {
    kill(child_, SIGTERM);
    int status = 0;
    waitpid(child_, &status, 0);
  }
}

// Both pipes are written without blocking, whichever the encoder is ready
// to read: while it takes in one input it may wait for the other, so a
// blocking write into the first could wait for ever. Up to kQueuedFrames
// frames wait here so that the sound can run ahead of the pictures.
bool FfmpegPipe::pump(std::size_t maxVideoBytes, bool drain) {
  while (true) {
    const bool videoDue = videoQueued_ > maxVideoBytes;
    if (!videoDue && audio_.empty()) return true;
    if (!videoFd_ || !audioFd_) return false;
    pollfd fds[2] = {{videoFd_.get(), static_cast<short>(videoQueued_ > 0 ? POLLOUT : 0), 0},
                     {audioFd_.get(), static_cast<short>(!audio_.empty() ? POLLOUT : 0), 0}};
    // Only waits while a frame is over the limit (or everything is to go);
    // otherwise sound is sent as far as the pipe takes it now.
    const int ready = ::poll(fds, 2, videoDue || drain ? -1 : 0);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail("poll");
    }
    if (ready == 0) return true;
    if (fds[0].revents & (POLLERR | POLLHUP)) return fail("video");
    if (fds[1].revents & (POLLERR | POLLHUP)) return fail("audio");
    if (fds[1].revents & POLLOUT) {
      const ssize_t n =
          ::write(audioFd_.get(), audio_.data() + audioSent_, audio_.size() - audioSent_);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return fail("audio");
      if (n > 0) audioSent_ += static_cast<std::size_t>(n);
      if (audioSent_ == audio_.size()) {
        audio_.clear();
        audioSent_ = 0;
      }
    }
    if ((fds[0].revents & POLLOUT) && !video_.empty()) {
      std::vector<std::uint8_t>& frame = video_.front();
      const ssize_t n =
          ::write(videoFd_.get(), frame.data() + videoSent_, frame.size() - videoSent_);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return fail("video");
      if (n > 0) {
        videoSent_ += static_cast<std::size_t>(n);
        videoQueued_ -= static_cast<std::size_t>(n);
      }
      if (videoSent_ == frame.size()) {
        spare_ = std::move(frame);
        video_.pop_front();
        videoSent_ = 0;
      }
    }
  }
}

bool FfmpegPipe::fail(const char* what) {
  if (error_.empty())
    error_ = std::string("ffmpeg stopped taking ") + what + " (" + std::strerror(errno) + ")";
  videoFd_.reset();
  audioFd_.reset();
  return false;
}

bool FfmpegPipe::writeVideo(std::span<const std::uint8_t> yuv) {
  if (!videoFd_) return false;
  frameBytes_ = yuv.size();
  if (video_.empty()) {
    // Nothing queued: straight from the caller's frame as far as the pipe
    // takes it now, and only the rest is copied.
    while (!yuv.empty()) {
      const ssize_t n = ::write(videoFd_.get(), yuv.data(), yuv.size());
      if (n > 0) {
        yuv = yuv.subspan(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno != EAGAIN) {
        return fail("video");
      } else {
        break;
      }
    }
    if (yuv.empty()) return pump(kQueuedFrames * frameBytes_);
  }
  std::vector<std::uint8_t> frame = std::move(spare_);
  frame.assign(yuv.begin(), yuv.end());
  videoQueued_ += frame.size();
  video_.push_back(std::move(frame));
  return pump(kQueuedFrames * frameBytes_);
}

bool FfmpegPipe::writeAudio(std::span<const std::int16_t> samples) {
  if (!audioFd_) return false;
  // The pipe carries little-endian samples; this host is little-endian.
  static_assert(std::endian::native == std::endian::little);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
  audio_.insert(audio_.end(), bytes, bytes + samples.size_bytes());
  return pump(kQueuedFrames * frameBytes_);
}

bool FfmpegPipe::finish() {
  if (videoFd_ && audioFd_) pump(0, true);
  videoFd_.reset();
  audioFd_.reset();
  if (child_ <= 0) return false;
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return error_.empty();
  if (error_.empty()) {
    error_ = WIFEXITED(status) ? "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status))
                               : "ffmpeg ended by signal " + std::to_string(WTERMSIG(status));
  }
  return false;
}

}  // namespace tar::host
