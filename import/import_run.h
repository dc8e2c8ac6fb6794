#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

#include "console/exit_codes.h"

// The importer's exit status, that of every command-line program.
inline constexpr int kImportExitDone = kExitDone;
inline constexpr int kImportExitError = kExitRunError;
inline constexpr int kImportExitBadUsage = kExitBadUsage;

// tovrel-density-import with `arguments` (without the program name): reads the table, writes the
// point file and the station map, reports on `err`; help and version go to `out`. Returns the
// exit status.
int RunImport(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err);
