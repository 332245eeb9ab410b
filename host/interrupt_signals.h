// The signals that ask a run to end, noted so that it ends at the next
// refresh with its files complete (the WAV header holding the sizes
// written, flip dump records whole, the video finished by the encoder),
// status 128 + signal:
//   SIGINT, SIGTERM  Ctrl+C and the polite kill; taken only without a
//                    window, which takes them as its own close;
//   SIGHUP           the terminal closed;
//   SIGQUIT          Ctrl+\ (no core: what was written matters more);
//   SIGUSR1, SIGUSR2 whose default is to end the process unfinished.
// SIGPIPE is ignored for the run: a reader gone from the standard streams
// is no reason to end, and the encoder's pipes report it as a failed write.
// A second signal cuts the finishing short (the encoder is stopped rather
// than waited for); a third ends the process at once.
#pragma once

#include <signal.h>

#include <array>

namespace tar::host {

class InterruptSignals {
 public:
  // `interrupts`: SIGINT and SIGTERM too.
  explicit InterruptSignals(bool interrupts = true);
  ~InterruptSignals();  // gives them back
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // The first signal that came, or 0.
  int received() const;
  // How many have come.
  int count() const;

 private:
  static constexpr std::array kEnding = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};
  std::array<struct sigaction, kEnding.size()> previous_{};
  std::array<bool, kEnding.size()> taken_{};
  struct sigaction previousPipe_ {};
};

// The name of a signal for a message ("SIGINT", "SIGHUP", ...), else "a signal".
const char* signalName(int signal);

}  // namespace tar::host
