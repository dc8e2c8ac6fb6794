#pragma once

// Ctrl+C as the programs' Stop button. The handler only sets a flag, which each phase of a run
// polls (InterruptPending) at least every few tenths of a second and then ends as its program
// says. Interrupted reads and writes resume, so a stop never cuts a write short. A second Ctrl+C
// ends the program at once: the registered temporaries (files/temporary_registry.h) are removed
// from the handler, and the program dies of SIGINT as usual.
void InstallInterruptHandler();

bool InterruptPending() noexcept;
void ClearInterrupt() noexcept;
