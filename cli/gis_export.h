#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/gis_options.h"
#include "crs/crs_text.h"
#include "gis/csv_memory.h"
#include "gis/csv_table.h"

struct GisModule;

// The value of --grid-spacing: a number in metres with '.' as its decimal point, positive and
// finite; nothing for any other text.
std::optional<double> ParseGridSpacing(std::string_view text);

class GisExport {
 public:
  // `pointFile`, `resultFile` and `csvFile` (empty for none) as the run has them.
  GisExport(GisOptions options, std::string pointFile, std::string resultFile, std::string csvFile);

  // Before the run, so that a bad CRS or output costs no run and leaves the result file as it
  // was: finds the CRS and makes sure that each output can be created and names a file of its
  // own. Prints why not on `err` and returns the exit status to end with: 2 for an unknown --crs
  // or an output that names another file of the run, 1 for a sidecar that PROJ cannot read, an
  // output that cannot be created or a GIS module (gis/gis_module.h) that cannot be loaded;
  // nothing to go on. Loads the module only for a --crs, a GIS output or a sidecar beside the
  // point file.
  std::optional<int> Prepare(std::FILE* err);

  // After a run that ended as it should, with the CSV's rows: the CSV's sidecar (when the run
  // wrote a CSV and the CRS is known), the GeoPackage and the grid, each reported on `err`; a
  // warning there when no CRS is known for them.
  // Returns the exit status: 0, 1 when an output could not be written (its cause printed), 2 for
  // a grid that would be too large.
  int Write(const CsvTable& table, std::FILE* err) const;

  // Write for the run's CSV: held in `memory` when the run wrote it there, otherwise read back
  // from the --csv file (a table only when a GeoPackage or a grid needs one). For a run stopped by
  // Ctrl+C it only says that no GIS output was made.
  int Finish(CsvMemory* memory, bool interrupted, std::FILE* err) const;

  const std::optional<Crs>& CrsKnown() const noexcept { return crs_; }

 private:
  GisOptions options_;
  std::string pointFile_;
  std::string resultFile_;
  std::string csvFile_;
  std::optional<Crs> crs_;
  const GisModule* module_ = nullptr;  // loaded by Prepare when the run needs it

  // What needs the GIS module ("--gpkg", "the point file's CRS sidecar <file>"); nothing when the
  // run needs none.
  std::optional<std::string> ModuleNeed() const;
};
