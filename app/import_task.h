#pragma once

#include <string>
#include <vector>

#include "import/import_run.h"

// The window's import: tovrel-density-import's own run (import/import_run.h) on a command line
// made of the dialog's choices, its report kept in memory rather than written to a terminal. No
// toolkit here.

struct ImportTaskOutcome {
  int status = kImportExitError;  // the importer's exit status
  std::string report;             // what it wrote to its error stream, then to its output
};

// Runs the importer with `arguments` (without the program name), `watch` hearing its progress and
// asked whether to stop (ImportWatch). Runs on any thread. Where the report's streams cannot be
// made, the import does not run: status kImportExitError, no report, and a line on the process's
// standard error.
ImportTaskOutcome RunImportTask(const std::vector<std::string>& arguments,
                                const ImportWatch& watch);
