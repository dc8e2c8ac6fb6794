#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

// The whole of tovrel-density-sweep for `arguments` (without the program name): the figures of the
// pairs and the Parasnis line to `out`, the station spacing, messages, the suggestion and the
// progress bar to `err` (the bar only when `errIsTerminal` and not --quiet). Returns the exit
// status: 0 done, 1 an error reported, 2 bad usage, 130 stopped by Ctrl+C. The caller has set the
// locale and installed the interrupt handler.
int RunSweep(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err,
             bool errIsTerminal);
