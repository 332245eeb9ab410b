// The machine's reports as both hosts print them, and a message of
// tarmelin's printed.
#pragma once

#include <string_view>

#include "platform/host_hooks.h"

namespace tar::hostkit {

// `text` as one line of tarmelin's own on standard error: "tarmelin: <text>".
void printMessage(std::string_view text);

// HostHooks that print what the machine reports: the program's console on
// standard output and its standard error on standard error, as they come;
// each warning as a message of tarmelin's (printMessage).
class PrintedReports : public platform::HostHooks {
 public:
  void onConsoleOutput(std::string_view utf8) override;
  void onWarning(std::string_view text) override;
  void onErrorOutput(std::string_view utf8) override;
};

}  // namespace tar::hostkit
