#pragma once

// The workers of a run allocate their result lines and windows in arenas of their own, which the
// C library grows a few pages at a time: each step is a system call that changes the process's
// page tables and stops the other threads' translations (some 800 at 20,000 points, a tenth of
// the run's time on a virtual machine). Called once at the start of a program that runs the
// estimate, it makes every arena grow by 16 MB at a time instead. Memory is taken from the system
// only where it is touched, so the peak grows by little. Does nothing outside the GNU C library.
void GrowHeapsInLargeSteps() noexcept;
