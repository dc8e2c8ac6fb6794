#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

#include "console/exit_codes.h"

// The whole companion for `arguments` (without the program name): the run's messages and errors,
// the usage text and the progress bar go to `err`, the summary, --help and --version to `out`.
// The progress bar is drawn only when `errIsTerminal` is set and --quiet is not given. Returns the
// exit status. The caller has set the locale and installed the interrupt handler.
int RunCli(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err,
           bool errIsTerminal);
