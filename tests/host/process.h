// Running a program for a test: arguments as a list, a working folder, its
// output captured, a time limit.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tar::host {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal
  bool timedOut = false;
  std::string out, err;
};

class Process {
 public:
  // Starts `args` (program first; found on the PATH) in `folder`, with
  // `environment` added to this process's ("NAME=value" each; a bare "NAME"
  // removes that variable).
  Process(const std::vector<std::string>& args, const std::filesystem::path& folder,
          const std::vector<std::string>& environment = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // True once it has ended (within `seconds`); kills it when it has not.
  ProcessResult wait(double seconds);
  bool running();
  // What it has written to standard output and standard error so far.
  std::string outputSoFar() const;
  std::string errorsSoFar() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::filesystem::path outFile_, errFile_;
};

ProcessResult runProcess(const std::vector<std::string>& args, const std::filesystem::path& folder,
                         double seconds = 120, const std::vector<std::string>& environment = {});

// True when `program` is found on the PATH.
bool onPath(const std::string& program);

std::string readFile(const std::filesystem::path& path);

}  // namespace tar::host
