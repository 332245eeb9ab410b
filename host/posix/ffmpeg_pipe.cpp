#include "host/ffmpeg_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "host/host_failure.h"
#include "host/interrupt_signals.h"

extern char** environ;

namespace tar::host {

// The descriptors and the process group are all a child needs here.
struct FfmpegPipe::SystemState {};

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
  p->group_ = pid;
  p->settings_ = settings;
  p->arguments_ = arguments;
  p->lastTicks_ = p->cpuTicks();
  p->videoFd_ = std::move(video->writeEnd);
  p->audioFd_ = std::move(audio->writeEnd);
  return p;
}

namespace {

// A disk with less free than this is full for a recording.
constexpr std::uint64_t kFullBelowBytes = 1u << 20;

}  // namespace

FfmpegPipe::~FfmpegPipe() {
  // The pipes close before the child is stopped.
  videoFd_.reset();
  audioFd_.reset();
  if (child_ > 0 || group_ > 0) stopChild();
}

long FfmpegPipe::cpuTicks() const {
  if (child_ <= 0) return -1;
  std::ifstream in("/proc/" + std::to_string(child_) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // After the name in parentheses: state, then fields 4 to 13, then utime
  // and stime (fields 14 and 15).
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::size_t at = close + 1;
  long ticks = 0;
  for (int field = 3; field <= 15; ++field) {
    const std::size_t begin = line.find_first_not_of(' ', at);
    if (begin == std::string::npos) return -1;
    const std::size_t end = line.find(' ', begin);
    if (field >= 14) ticks += std::atol(line.c_str() + begin);
    at = end == std::string::npos ? line.size() : end;
  }
  return ticks;
}

bool FfmpegPipe::reaped() {
  if (child_ <= 0) return true;
  int status = 0;
  const pid_t r = waitpid(child_, &status, WNOHANG);
  if (r == child_ || (r < 0 && errno == ECHILD)) {
    status_ = r == child_ ? status : -1;
    child_ = -1;
    return true;
  }
  return false;
}

void FfmpegPipe::stopChild() {
  // The whole group: what a wrapper script started holds the pipes too.
  if (group_ > 0) kill(-group_, SIGTERM);
  const std::int64_t until = nowNs() + 1'000'000'000;
  while (!reaped() && nowNs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (group_ > 0) kill(-group_, SIGKILL);
  group_ = -1;
  if (child_ > 0) {
    while (waitpid(child_, &status_, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
}

std::string FfmpegPipe::howItEnded() const {
  if (status_ == -1) return "";
  if (WIFEXITED(status_)) {
    return WEXITSTATUS(status_) == 0
               ? "ffmpeg ended before the recording was complete"
               : "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status_));
  }
  return "ffmpeg ended by signal " + std::to_string(WTERMSIG(status_));
}

bool FfmpegPipe::pipesOpen() const { return videoFd_ && audioFd_; }

void FfmpegPipe::closePipes() {
  videoFd_.reset();
  audioFd_.reset();
}

bool FfmpegPipe::waitForChild(int ms) {
  if (reaped()) return true;
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return reaped();
}

bool FfmpegPipe::endedWell() {
  if (!WIFEXITED(status_) || WEXITSTATUS(status_) != 0) return false;
  group_ = -1;  // ended well, and nothing of it is left
  return true;
}

bool FfmpegPipe::diskFull() const {
  struct statvfs disk {};
  const std::filesystem::path folder =
      std::filesystem::absolute(settings_.output).lexically_normal().parent_path();
  return statvfs(folder.c_str(), &disk) == 0 &&
         static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < kFullBelowBytes;
}

// Both pipes are written without blocking, whichever the encoder is ready
// to read: while it takes in one input it may wait for the other, so a
// blocking write into the first could wait for ever. Up to kQueuedFrames
// frames wait here so that the sound can run ahead of the pictures. A wait
// wakes every kPollMs to see whether the child lives, works, or a signal
// came.
FfmpegPipe::Pumped FfmpegPipe::pump(std::size_t maxVideoBytes, bool drain) {
  bool waiting = false;
  while (true) {
    const bool videoDue = videoQueued_ > maxVideoBytes;
    if (!videoDue && audio_.empty()) return Pumped::Done;
    if (!videoFd_ || !audioFd_) return Pumped::Failed;
    const bool wait = videoDue || drain;
    if (wait && !waiting) {
      waiting = true;
      progressNs_ = nowNs();
      lastTicks_ = cpuTicks();
    }
    pollfd fds[2] = {{videoFd_.get(), static_cast<short>(videoQueued_ > 0 ? POLLOUT : 0), 0},
                     {audioFd_.get(), static_cast<short>(!audio_.empty() ? POLLOUT : 0), 0}};
    // Only waits while a frame is over the limit (or everything is to go);
    // otherwise sound is sent as far as the pipe takes it now.
    const int ready = ::poll(fds, 2, wait ? kPollMs : 0);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("cannot wait for ffmpeg (") + std::strerror(errno) + ")"),
             Pumped::Failed;
    }
    if (ready == 0) {
      if (!wait) return Pumped::Done;
      if (const auto ended = afterIdleWait(drain)) return *ended;
      continue;
    }
    if ((fds[0].revents | fds[1].revents) & (POLLERR | POLLHUP)) {
      return fail(""), Pumped::Failed;
    }
    if (fds[1].revents & POLLOUT) {
      const ssize_t n =
          ::write(audioFd_.get(), audio_.data() + audioSent_, audio_.size() - audioSent_);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return fail(std::string("cannot write to ffmpeg (") + std::strerror(errno) + ")"),
               Pumped::Failed;
      }
      if (n > 0) {
        audioSent_ += static_cast<std::size_t>(n);
        progressNs_ = nowNs();
      }
      if (audioSent_ == audio_.size()) {
        audio_.clear();
        audioSent_ = 0;
      }
    }
    if ((fds[0].revents & POLLOUT) && !video_.empty()) {
      std::vector<std::uint8_t>& frame = video_.front();
      const ssize_t n =
          ::write(videoFd_.get(), frame.data() + videoSent_, frame.size() - videoSent_);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return fail(std::string("cannot write to ffmpeg (") + std::strerror(errno) + ")"),
               Pumped::Failed;
      }
      if (n > 0) {
        videoSent_ += static_cast<std::size_t>(n);
        videoQueued_ -= static_cast<std::size_t>(n);
        progressNs_ = nowNs();
      }
      if (videoSent_ == frame.size()) {
        spare_ = std::move(frame);
        video_.pop_front();
        videoSent_ = 0;
      }
    }
  }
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
      } else if (n < 0 && errno == EPIPE) {
        return fail("");
      } else if (n < 0 && errno != EAGAIN) {
        return fail(std::string("cannot write to ffmpeg (") + std::strerror(errno) + ")");
      } else {
        break;
      }
    }
    if (yuv.empty()) return pump(kQueuedFrames * frameBytes_) != Pumped::Failed;
  }
  std::vector<std::uint8_t> frame = std::move(spare_);
  frame.assign(yuv.begin(), yuv.end());
  videoQueued_ += frame.size();
  video_.push_back(std::move(frame));
  return pump(kQueuedFrames * frameBytes_) != Pumped::Failed;
}

bool FfmpegPipe::writeAudio(std::span<const std::int16_t> samples) {
  if (!audioFd_) return false;
  // The pipe carries little-endian samples; this host is little-endian.
  static_assert(std::endian::native == std::endian::little);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
  audio_.insert(audio_.end(), bytes, bytes + samples.size_bytes());
  return pump(kQueuedFrames * frameBytes_) != Pumped::Failed;
}

}  // namespace tar::host
