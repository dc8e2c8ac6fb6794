#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

inline constexpr int kImportExitDone = 0;
inline constexpr int kImportExitError = 1;
inline constexpr int kImportExitBadUsage = 2;
inline constexpr int kImportExitInterrupted = 130;  // 128 + SIGINT, as shells report it

// tovrel-density-import with `arguments` (without the program name): reads the table, writes the
// point file and the station map, reports on `err`; help and version go to `out`. Returns the
// exit status.
int RunImport(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err);
