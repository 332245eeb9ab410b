/*
 * Writes console output to stdout, warnings and error output to stderr; both output hooks flush at
 * once, so text without a line end appears too.
 */
#include "platform/host_hooks.h"

#include <cstdio>

namespace tar::platform {

void HostHooks::onConsoleOutput(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void HostHooks::onWarning(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

void HostHooks::onErrorOutput(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tar::platform
