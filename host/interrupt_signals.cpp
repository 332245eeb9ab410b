#include "host/interrupt_signals.h"

#include <csignal>

namespace tar::host {

namespace {

// A signal handler can only reach state of static storage; this is the one
// such variable of the host, written by the handler and read between refreshes.
volatile std::sig_atomic_t lastSignal = 0;

void note(int signal) { lastSignal = signal; }

}  // namespace

InterruptSignals::InterruptSignals() {
  lastSignal = 0;
  struct sigaction action {};
  action.sa_handler = &note;
  sigemptyset(&action.sa_mask);
  // Once: a second signal finds the default action and ends the process.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, &previousInt_);
  sigaction(SIGTERM, &action, &previousTerm_);
}

InterruptSignals::~InterruptSignals() {
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
}

int InterruptSignals::received() const { return lastSignal; }

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

}  // namespace tar::host
