#pragma once

// Ctrl+C as the Stop button of the companion. The handler only sets a flag, which the run reads as
// its stop request after the line of the point being handled. Interrupted reads of the point file
// and writes of the result file resume, so a stop never cuts a pass short. A second Ctrl+C ends
// the program at once, as usual.
void InstallInterruptHandler();

bool InterruptPending() noexcept;
void ClearInterrupt() noexcept;
