// The files one run reads and writes, and the check made before anything
// starts that no output is one of the run's inputs or another of its
// outputs (a mistyped name would otherwise destroy the program file, the
// saved device choice, or an output written a moment earlier).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tar::host {

struct RunFile {
  std::string role;  // what it is to the run, for the message: "--wav", "the program file"
  std::filesystem::path path;
  // Whether any name differing only in case is the same file (names the
  // emulated DOS looks up in its folder).
  bool anyCase = false;
};

// Throws HostFailure naming the output and what it would overwrite when one
// of `outputs` is one of `inputs` (the same file, through a link or another
// name, or the same name where it does not exist yet) or another output.
void refuseOverlappingFiles(const std::vector<RunFile>& inputs,
                            const std::vector<RunFile>& outputs);

}  // namespace tar::host
