#pragma once

// Ctrl+C as the programs' Stop button. The handler only sets a flag, which each phase of a run
// polls (InterruptPending) at least every few tenths of a second and then ends as its program
// says. Interrupted reads and writes resume, so a stop never cuts a write short. A second Ctrl+C
// ends the program at once: the registered temporaries (files/temporary_registry.h) are removed
// from the handler, and the program dies of SIGINT as usual.
void InstallInterruptHandler();

bool InterruptPending() noexcept;
void ClearInterrupt() noexcept;

#include <stdexcept>

// Thrown by a phase that heard Ctrl+C (ThrowIfInterrupted) where its program catches it and says
// what was and was not written.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("stopped by Ctrl+C") {}
};

// Throws Interrupted when Ctrl+C is pending; for the loops of a phase, every few thousand items.
inline void ThrowIfInterrupted() {
  if (InterruptPending()) throw Interrupted();
}
