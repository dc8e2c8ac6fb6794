#pragma once

#include <string>

#include "cli/cli_options.h"
#include "files/run_files.h"

// Every file that one run of the companion reads or writes, one line each, for the check that no
// output names another file of the run (files/run_files.h). The result file is written in place;
// every other output through a temporary beside it. The pair of the point file and the result
// file is left to the run's own check, whose message the window shares.
// `csvSidecar` is the CRS sidecar the run writes beside the CSV, empty for none
// (GisExport::CsvSidecar).
RunFiles CompanionRunFiles(const CliOptions& options, const std::string& csvSidecar);
