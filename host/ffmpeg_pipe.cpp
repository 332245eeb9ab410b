#include "host/ffmpeg_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace tar::host {

std::optional<Container> containerFor(const std::filesystem::path& output) {
  std::string ext = output.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".mp4") return Container::Mp4;
  if (ext == ".webm") return Container::WebM;
  if (ext == ".mkv") return Container::Matroska;
  return std::nullopt;
}

std::vector<std::string> ffmpegArguments(const EncoderSettings& s, Container container) {
  const std::string size = std::to_string(s.frameSize.width) + "x" + std::to_string(s.frameSize.height);
  std::vector<std::string> a = {
      s.program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
      // Inputs: the frames, then the sound.
      "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size,
      "-framerate", "25175000/359200", "-i", "pipe:" + std::to_string(kVideoFd),
      "-thread_queue_size", "256",
      "-f", "s16le", "-ar", std::to_string(s.audioRate), "-ac", "1",
      "-i", "pipe:" + std::to_string(kAudioFd),
      "-map", "0:v", "-map", "1:a",
      // The colour conversion in plain C and exact rounding, so that every
      // CPU gives the same picture.
      "-vf", "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+bitexact+full_chroma_int,format=yuv420p",
      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
      "-threads", "8",
  };
  auto add = [&a](std::initializer_list<const char*> more) { a.insert(a.end(), more.begin(), more.end()); };
  switch (container) {
    case Container::Mp4:
    case Container::Matroska:
      add({"-c:v", "libx264", "-preset"});
      a.push_back(s.preset);
      add({"-crf"});
      a.push_back(std::to_string(s.crf));
      if (container == Container::Mp4) {
        add({"-c:a", "aac", "-b:a", "192k", "-f", "mp4"});
      } else {
        add({"-c:a", "flac", "-f", "matroska"});
      }
      break;
    case Container::WebM:
      add({"-c:v", "libvpx-vp9", "-row-mt", "1", "-deadline", "good", "-cpu-used", "4", "-b:v", "0", "-crf"});
      a.push_back(std::to_string(s.crf + 13));
      add({"-c:a", "libopus", "-b:a", "128k", "-f", "webm"});
      break;
  }
  add({"-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact"});
  a.push_back(s.output.string());
  return a;
}

namespace {

// A pipe whose ends are both close-on-exec and above the descriptors the
// child is given, so that dup2 into them always clears close-on-exec.
bool makePipe(int& readEnd, int& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  int r = fcntl(fds[0], F_DUPFD_CLOEXEC, kAudioFd + 1);
  int w = fcntl(fds[1], F_DUPFD_CLOEXEC, kAudioFd + 1);
  close(fds[0]);
  close(fds[1]);
  if (r < 0 || w < 0) {
    if (r >= 0) close(r);
    if (w >= 0) close(w);
    return false;
  }
  readEnd = r;
  writeEnd = w;
  return true;
}

}  // namespace

std::unique_ptr<FfmpegPipe> FfmpegPipe::start(const EncoderSettings& settings, std::string& error) {
  const auto container = containerFor(settings.output);
  if (!container) {
    error = settings.output.string() + ": unknown recording format (use .mp4, .webm or .mkv)";
    return nullptr;
  }
  // A vanished encoder must show as a failed write, not end this process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);

  int videoRead = -1, videoWrite = -1, audioRead = -1, audioWrite = -1;
  if (!makePipe(videoRead, videoWrite) || !makePipe(audioRead, audioWrite)) {
    error = std::string("cannot make pipes for ffmpeg: ") + std::strerror(errno);
    for (int fd : {videoRead, videoWrite}) if (fd >= 0) close(fd);
    return nullptr;
  }
  fcntl(videoWrite, F_SETPIPE_SZ, 1 << 20);

  const auto arguments = ffmpegArguments(settings, *container);
  std::vector<char*> argv;
  for (const auto& s : arguments) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, videoRead, kVideoFd);
  posix_spawn_file_actions_adddup2(&actions, audioRead, kAudioFd);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, settings.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(videoRead);
  close(audioRead);
  if (rc != 0) {
    close(videoWrite);
    close(audioWrite);
    if (rc == ENOENT) {
      error = "recording needs ffmpeg, and \"" + settings.program +
              "\" was not found on the PATH (install the ffmpeg package)";
    } else {
      error = "cannot start " + settings.program + ": " + std::strerror(rc);
    }
    return nullptr;
  }
  std::unique_ptr<FfmpegPipe> p(new FfmpegPipe);
  p->child_ = pid;
  p->videoFd_ = videoWrite;
  p->audioFd_ = audioWrite;
  return p;
}

FfmpegPipe::~FfmpegPipe() {
  if (videoFd_ >= 0) close(videoFd_);
  if (audioFd_ >= 0) close(audioFd_);
  if (child_ > 0) {
    kill(child_, SIGTERM);
    int status = 0;
    waitpid(child_, &status, 0);
  }
}

bool FfmpegPipe::writeAll(int& fd, const void* data, std::size_t size, const char* what) {
  if (fd < 0) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = std::string("ffmpeg stopped taking ") + what + " (" + std::strerror(errno) + ")";
      close(fd);
      fd = -1;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FfmpegPipe::writeVideo(std::span<const std::uint8_t> rgb) {
  return writeAll(videoFd_, rgb.data(), rgb.size(), "video");
}

bool FfmpegPipe::writeAudio(std::span<const std::int16_t> samples) {
  // The pipe carries little-endian samples; this host is little-endian.
  static_assert(std::endian::native == std::endian::little);
  return writeAll(audioFd_, samples.data(), samples.size_bytes(), "audio");
}

bool FfmpegPipe::finish() {
  for (int* fd : {&videoFd_, &audioFd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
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
