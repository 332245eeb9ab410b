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
// On Windows the console's events stand for them: Ctrl+C for SIGINT,
// Ctrl+Break for SIGTERM, the console closed (or the session ending) for
// SIGHUP.
#pragma once

#include <memory>

namespace tar::host {

class InterruptSignals {
 public:
  // `interrupts`: SIGINT and SIGTERM too.
  explicit InterruptSignals(bool interrupts = true);
  ~InterruptSignals();  // gives them back (the system's own handling again)
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // The first signal that came, or 0.
  int received() const;
  // How many have come.
  int count() const;

 private:
  struct Previous;  // the handling given back at the end, the system's own
  std::unique_ptr<Previous> previous_;
};

// The name of a signal for a message ("SIGINT", "SIGHUP", ...), else "a signal".
const char* signalName(int signal);

}  // namespace tar::host
