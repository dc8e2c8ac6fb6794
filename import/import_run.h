#pragma once

#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "console/exit_codes.h"

// The importer's exit status, that of every command-line program.
inline constexpr int kImportExitDone = kExitDone;
inline constexpr int kImportExitError = kExitRunError;
inline constexpr int kImportExitBadUsage = kExitBadUsage;
inline constexpr int kImportExitInterrupted = kExitInterrupted;

// tovrel-density-import with `arguments` (without the program name): reads the table, writes the
// point file and the station map, reports on `err`; help and version go to `out`. Returns the
// exit status.
int RunImport(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err);

// A host that runs the import on a thread of its own follows it here. `progress` hears the share
// done (0 to 100) at the end of each step (the table read, parsed, converted, written); `stop` is
// asked between the steps and before either file takes its name: when it says true the import
// ends there with status kImportExitStopped and "Stopped: nothing written", leaving no file.
struct ImportWatch {
  std::function<void(int percent)> progress;
  std::function<bool()> stop;
};
inline constexpr int kImportExitStopped = 130;

int RunImport(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err,
              const ImportWatch& watch);
