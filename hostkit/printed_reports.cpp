#include "hostkit/printed_reports.h"

#include <cstdio>
#include <string>

namespace tar::host {

void printMessage(std::string_view text) {
  const std::string line = "tarmelin: " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void PrintedReports::onConsoleOutput(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void PrintedReports::onWarning(std::string_view text) { printMessage(text); }

void PrintedReports::onErrorOutput(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tar::host
