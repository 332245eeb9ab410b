// The GL question asked in a forked child of its own (see gl_probe.h).
#include "host/gl_probe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "host/pacer.h"
#include "host/unique_fd.h"

namespace tar::host {
namespace {

bool singleThreaded() {
  std::error_code ec;
  std::filesystem::directory_iterator tasks("/proc/self/task", ec);
  if (ec) return false;
  return std::distance(tasks, std::filesystem::directory_iterator()) == 1;
}

// In the child: the answer down the pipe, "1" and the name or "0".
[[noreturn]] void answerAndExit(int fd) {
  // What the display's or the GL driver's libraries say about the question
  // is not the program's to print (a window, if any, is the parent's).
  if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  std::string answer = "0";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    if (const auto name = glRendererName()) answer = "1" + *name;
  }
  for (std::size_t done = 0; done < answer.size();) {
    const ssize_t n = ::write(fd, answer.data() + done, answer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Nothing of the parent's (its buffers, its files' destructors) runs here.
  ::_exit(0);
}

}  // namespace

GlProbe::GlProbe() {
  auto here = [this] {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) answer_ = glRendererName();
  };
  if (SDL_WasInit(SDL_INIT_VIDEO) || !singleThreaded()) {
    here();
    return;
  }
  int ends[2];
  if (::pipe(ends) != 0) {
    here();
    return;
  }
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  const pid_t child = ::fork();
  if (child < 0) {
    here();
    return;
  }
  if (child == 0) {
    readEnd.reset();
    answerAndExit(writeEnd.get());
  }
  child_ = child;
  pipe_ = std::move(readEnd);
}

GlProbe::~GlProbe() { reap(true); }

void GlProbe::reap(bool stop) {
  pipe_.reset();
  if (child_ < 0) return;
  if (stop) ::kill(child_, SIGKILL);
  while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
}

std::optional<std::string> GlProbe::answer(int timeoutMs) {
  if (child_ < 0) return answer_;
  std::string text;
  const std::int64_t deadlineNs = monotonicNs() + std::int64_t{timeoutMs} * 1'000'000;
  bool finished = false;
  while (true) {
    const std::int64_t leftMs = (deadlineNs - monotonicNs()) / 1'000'000;
    if (leftMs <= 0) break;
    pollfd wait{pipe_.get(), POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(leftMs));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(pipe_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      finished = n == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  reap(!finished);
  if (finished && !text.empty() && text[0] == '1') answer_ = text.substr(1);
  return answer_;
}

}  // namespace tar::host
