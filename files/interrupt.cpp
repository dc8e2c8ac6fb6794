#include "files/interrupt.h"

#include <signal.h>

#include "files/temporary_registry.h"

namespace {

volatile sig_atomic_t interruptPending = 0;
// The first Ctrl+C was heard; the next one ends the program. Cleared requests do not count again.
volatile sig_atomic_t interruptHeard = 0;

extern "C" void OnInterrupt(int signalNumber) {
  if (interruptHeard != 0) {
    RemoveRegisteredTemporaries();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    return;
  }
  interruptHeard = 1;
  interruptPending = 1;
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool InterruptPending() noexcept { return interruptPending != 0; }

void ClearInterrupt() noexcept { interruptPending = 0; }
