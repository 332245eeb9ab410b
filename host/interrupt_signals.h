// Ctrl+C (SIGINT) and SIGTERM during a run without a window: noted, so that
// the run ends at the next refresh with its files complete (the WAV header
// holding the sizes written, the video finished by the encoder). A second
// signal ends the process at once.
#pragma once

#include <signal.h>

namespace tar::host {

class InterruptSignals {
 public:
  InterruptSignals();   // takes over SIGINT and SIGTERM
  ~InterruptSignals();  // gives them back
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // The signal that came (SIGINT or SIGTERM), or 0.
  int received() const;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

// The name of a signal for a message: "SIGINT", "SIGTERM", else its number.
const char* signalName(int signal);

}  // namespace tar::host
