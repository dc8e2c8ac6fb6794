#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/gis_options.h"
#include "crs/crs_text.h"
#include "gis/csv_rows.h"
#include "gis/csv_table.h"
#include "gis/gis_error.h"

struct GisModule;

// The value of --grid-spacing: a number in metres with '.' as its decimal point, positive and
// finite; nothing for any other text.
std::optional<double> ParseGridSpacing(std::string_view text);

class GisExport {
 public:
  // `pointFile`, `resultFile` and `csvFile` (empty for none) as the run has them.
  GisExport(GisOptions options, std::string pointFile, std::string resultFile, std::string csvFile);

  // Before the run, so that a bad CRS costs no run and leaves the result file as it was: finds
  // the CRS. Prints why not on `err` and returns the exit status to end with: 2 for an unknown
  // --crs, 1 for a sidecar that PROJ cannot read or a GIS module (gis/gis_module.h) that cannot be
  // loaded; nothing to go on. Loads the module only for a --crs, a GIS output or a sidecar beside
  // the point file.
  std::optional<int> ResolveCrs(std::FILE* err);

  // The CRS sidecar that the run will write beside the CSV; empty when it writes none (no CSV, no
  // CRS known, or the CSV shares the point file's own sidecar). Known once ResolveCrs has run.
  std::string CsvSidecar() const;

  // Before the run, once the run's files have been checked against each other
  // (cli/companion_files.h): makes sure that each GIS output and the CSV's sidecar can be written.
  // Prints why not on `err` and returns 1; nothing to go on.
  std::optional<int> CheckOutputs(std::FILE* err) const;

  // After a run that ended as it should, with the CSV's rows: the CSV's sidecar (when the run
  // wrote a CSV and the CRS is known), the GeoPackage and the grid, each reported on `err`; a
  // warning there when no CRS is known for them. The GeoPackage and the grid are written into
  // their temporaries first and take their names together at the end, so that a stop (`stop`,
  // polled as they are written) or a failure of either leaves both as they were.
  // Returns the exit status: 0, 1 when an output could not be written (its cause printed), 2 for
  // a grid that would be too large, 130 when stopped.
  // `rows` may be null when there is neither a GeoPackage nor a grid.
  int Write(CsvRowStream* rows, std::FILE* err, GisStop stop = nullptr) const;

  // Write for the run's CSV, read row by row from what `rows` opens (only when a GeoPackage or a
  // grid needs it). For a run stopped by Ctrl+C it only says that no GIS output was made.
  int Finish(const std::function<CsvRowStream()>& rows, bool interrupted, std::FILE* err,
             GisStop stop = nullptr) const;

  // The folder where the GIS outputs are written, for the CSV's rows of a run without --csv; empty
  // without a GIS output.
  std::string RowsFolder() const;

  const std::optional<Crs>& CrsKnown() const noexcept { return crs_; }

 private:
  GisOptions options_;
  std::string pointFile_;
  std::string resultFile_;
  std::string csvFile_;
  std::optional<Crs> crs_;
  const GisModule* module_ = nullptr;  // loaded by Prepare when the run needs it

  // What a stop leaves unwritten, for "stopped: ...".
  std::string StoppedText() const;
  // What needs the GIS module ("--gpkg", "the point file's CRS sidecar <file>"); nothing when the
  // run needs none.
  std::optional<std::string> ModuleNeed() const;
};
