#include "host/interrupt_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace tar::host {

namespace {

// The numbers the POSIX build reports for the same ends (status 128 + it).
constexpr int kHangUp = 1;      // SIGHUP: the console closed, the session ending
constexpr int kInterrupt = 2;   // SIGINT: Ctrl+C
constexpr int kTerminate = 15;  // SIGTERM: Ctrl+Break

// Written by the console's handler thread, read between refreshes.
std::atomic<int> firstSignal{0};
std::atomic<int> signalCount{0};
std::atomic<bool> takeInterrupts{true};

BOOL WINAPI note(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
      signal = kInterrupt;
      break;
    case CTRL_BREAK_EVENT:
      signal = kTerminate;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = kHangUp;
      break;
    default:
      return FALSE;
  }
  if (signal != kHangUp && !takeInterrupts.load()) return FALSE;
  int none = 0;
  firstSignal.compare_exchange_strong(none, signal);
  if (signalCount.fetch_add(1) + 1 >= 3) ExitProcess(128 + signal);  // asked three times
  if (signal == kHangUp) {
    // The process ends when this returns: the run has these seconds (the
    // system gives five) to finish its files, and ends the process itself.
    Sleep(4500);
  }
  return TRUE;
}

}  // namespace

struct InterruptSignals::Previous {
  bool taken = false;
};

InterruptSignals::InterruptSignals(bool interrupts) : previous_(std::make_unique<Previous>()) {
  firstSignal = 0;
  signalCount = 0;
  takeInterrupts = interrupts;
  previous_->taken = SetConsoleCtrlHandler(&note, TRUE) != 0;
}

InterruptSignals::~InterruptSignals() {
  if (previous_->taken) SetConsoleCtrlHandler(&note, FALSE);
}

int InterruptSignals::received() const { return firstSignal.load(); }

int InterruptSignals::count() const { return signalCount.load(); }

const char* signalName(int signal) {
  switch (signal) {
    case kInterrupt:
      return "Ctrl+C";
    case kTerminate:
      return "Ctrl+Break";
    case kHangUp:
      return "the console closing";
    default:
      return "a signal";
  }
}

}  // namespace tar::host
