#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

inline constexpr int kExitDone = 0;
inline constexpr int kExitRunError = 1;
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report it

// The whole companion for `arguments` (without the program name): the run's messages and errors,
// the usage text and the progress bar go to `err`, the summary, --help and --version to `out`.
// The progress bar is drawn only when `errIsTerminal` is set and --quiet is not given. Returns the
// exit status. The caller has set the locale and installed the interrupt handler.
int RunCli(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err,
           bool errIsTerminal);
