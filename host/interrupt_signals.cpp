#include "host/interrupt_signals.h"

#include <csignal>

namespace tar::host {

namespace {

// A signal handler can only reach state of static storage; these are the
// host's only such variables, written by the handler and read between
// refreshes and while the encoder is waited for.
volatile std::sig_atomic_t firstSignal = 0;
volatile std::sig_atomic_t signalCount = 0;

void note(int signal) {
  if (firstSignal == 0) firstSignal = signal;
  signalCount = signalCount + 1;
  if (signalCount >= 3) {
    // Asked three times: the default action, now.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
}

}  // namespace

InterruptSignals::InterruptSignals(bool interrupts) {
  firstSignal = 0;
  signalCount = 0;
  struct sigaction action {};
  action.sa_handler = &note;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEnding) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kEnding.size(); ++i) {
    if (!interrupts && (kEnding[i] == SIGINT || kEnding[i] == SIGTERM)) continue;
    taken_[i] = sigaction(kEnding[i], &action, &previous_[i]) == 0;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previousPipe_);
}

InterruptSignals::~InterruptSignals() {
  for (std::size_t i = 0; i < kEnding.size(); ++i) {
    if (taken_[i]) sigaction(kEnding[i], &previous_[i], nullptr);
  }
  sigaction(SIGPIPE, &previousPipe_, nullptr);
}

int InterruptSignals::received() const { return firstSignal; }

int InterruptSignals::count() const { return signalCount; }

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGUSR2:
      return "SIGUSR2";
    default:
      return "a signal";
  }
}

}  // namespace tar::host
