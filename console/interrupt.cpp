/*
 * The first SIGINT only sets a flag, which InterruptPending reports until ClearInterrupt.
 */
#include "console/interrupt.h"

#include <signal.h>

namespace {

volatile sig_atomic_t interruptPending = 0;

extern "C" void OnInterrupt(int) { interruptPending = 1; }

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action, so a second Ctrl+C ends the process; ClearInterrupt
  // does not reinstall the handler.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
}

bool InterruptPending() noexcept { return interruptPending != 0; }

void ClearInterrupt() noexcept { interruptPending = 0; }
