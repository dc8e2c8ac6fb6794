#pragma once

// The exit status of the command-line programs, as their --help states it.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRunError = 1;
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report it; Ctrl+C's stop
