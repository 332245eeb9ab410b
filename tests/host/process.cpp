/*
 * Starts a program with posix_spawnp, its output going to two temporary files, and collects its
 * result. The constructor makes the files, builds the environment and spawns; wait() polls until
 * the program ends or its time is up, then reads the files; the destructor kills what was not
 * waited for and removes them. pid_ ties these together: it is positive after a successful start
 * and -1 after a failed one or once wait() has finished.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace tar::host {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all = path;
  std::size_t start = 0;
  while (start <= all.size()) {
    // Without a further colon, find() gives npos and min() cuts it to the length, so the last
    // folder is tried too. For "/bin:/usr/bin" (13 characters) the ends are 4 and 13; start then
    // becomes 14 and the loop stops.
    const std::size_t end = std::min(all.find(':', start), all.size());
    const std::filesystem::path candidate =
        std::filesystem::path(all.substr(start, end - start)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

Process::Process(const std::vector<std::string>& args, const std::filesystem::path& folder,
                 const std::vector<std::string>& environment) {
  auto captureFile = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarmelin-test-XXXXXX").string();
    // mkstemp creates the file and writes its real name over the X's in place, so pattern must be
    // writable. The descriptor is closed because the child opens the file by name.
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return std::filesystem::path(pattern);
  };
  outFile_ = captureFile();
  errFile_ = captureFile();

  std::vector<std::string> env;
  // "NAME=" for every entry, "NAME=value" and a bare "NAME" alike.
  auto name = [](const std::string& e) { return e.substr(0, e.find('=')) + "="; };
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const bool replaced = std::any_of(environment.begin(), environment.end(),
                                      [&](const std::string& x) { return name(x) == name(entry); });
    if (!replaced) env.push_back(entry);
  }
  // Inherited entries named in `environment` are already dropped, so a bare name needs nothing
  // more to be removed. With {"LANG=C", "HOME"}, LANG is replaced and HOME is gone.
  for (const auto& e : environment) {
    if (e.find('=') != std::string::npos) env.push_back(e);
  }
  std::vector<char*> envp, argv;
  // These pointers lead into env's strings, so env must not grow or change from here until the
  // spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A program that reads its input meets end of file at once instead of waiting for the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group, for a clean kill
  // Group 0 means the child's own pid becomes the group's id, which is why kill() is given -pid_
  // to reach its descendants in that group as well.
  posix_spawnattr_setpgroup(&attr, 0);
  // The error is returned, not put in errno; wait() turns the -1 into a result with a message.
  if (posix_spawnp(&pid_, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
}

Process::~Process() {
  // The guard matters: with pid_ at -1, -pid_ would be process 1.
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  // With an error code, remove() reports a failure there and does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove(outFile_, ec);
  std::filesystem::remove(errFile_, ec);
}

std::string Process::outputSoFar() const { return readFile(outFile_); }
std::string Process::errorsSoFar() const { return readFile(errFile_); }

bool Process::running() {
  if (pid_ <= 0) return false;
  return ::waitpid(pid_, &status_, WNOHANG) == 0;
}

ProcessResult Process::wait(double seconds) {
  ProcessResult r;
  if (pid_ <= 0) {
    r.err = "could not start the program";
    return r;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (true) {
    // WNOHANG returns 0 while the program runs. Asking before looking at the clock lets one that
    // has just ended count as ended, even past the limit.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > until) {
      r.timedOut = true;
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The child is reaped and its pid may be given to another process, so the destructor must not
  // signal it.
  pid_ = -1;
  // A program killed by SIGKILL (9) gives 137, as a shell would report it.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readFile(outFile_);
  r.err = readFile(errFile_);
  return r;
}

ProcessResult runProcess(const std::vector<std::string>& args, const std::filesystem::path& folder,
                         double seconds, const std::vector<std::string>& environment) {
  Process p(args, folder, environment);
  // The result holds its own copies of the output, read before p's destructor removes the files.
  return p.wait(seconds);
}

}  // namespace tar::host
