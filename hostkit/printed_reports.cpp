#include "hostkit/printed_reports.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace tar::hostkit {

void printMessage(std::string_view text) {
  // One write, through std::cerr (where a test may catch it).
  std::cerr << "tarmelin: " + std::string(text) + "\n";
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

}  // namespace tar::hostkit
