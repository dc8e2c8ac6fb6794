#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "crs/crs.h"
#include "gis/csv_rows.h"
#include "gis/csv_table.h"
#include "gis/grid.h"

// The GIS module: what the companion needs of PROJ and GDAL, in a shared object of its own that
// it opens only for a run that needs it (a CRS to read, a GeoPackage or a grid to write). PROJ and
// GDAL bring about a hundred shared libraries, whose loading would otherwise cost every run,
// --version included, some tens of milliseconds.
//
// The module is built from crs/ and gis/ by the same build as the program and lies in
// ../lib/tovrel-density/ from the folder of the running executable (build/lib/tovrel-density/ for
// the build's bin/ and tests/, /usr/lib/tovrel-density/ for the package's /usr/bin/). Each entry
// is the function of crs/ or gis/ it is named after and throws as that one does (CrsOptionError,
// CrsFileError, GisError, GisUsageError), so that the program handles its outcome as before.
struct GisModule {
  std::optional<Crs> (*resolveCrs)(std::string_view option, const std::string& pointFile);
  void (*checkGisOutput)(const std::string& path);
  // Into the part file only (WriteGeoPackagePart, WriteGridPart): the program gives the outputs
  // their names, so that its own registry of temporaries (files/temporary_registry.h) knows them.
  void (*writeGeoPackagePart)(CsvRowStream& rows, const std::string& path,
                              const std::optional<Crs>& crs, GisStop stop);
  void (*writeGridPart)(const std::vector<GridBand>& bands, const GridPlan& plan,
                        const std::string& path, const std::optional<Crs>& crs, GisStop stop);
};

inline constexpr char kGisModuleFile[] = "tovrel-density-gis.so";

// The module's one exported function: its table, or null when `version` is not the version of the
// project it was built with (a module left from another installation).
extern "C" const GisModule* tovrel_gis_module(const char* version);
inline constexpr char kGisModuleEntry[] = "tovrel_gis_module";

// A module that cannot be loaded; what() names its file and the loader's reason. A run error.
class GisModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The module, loaded on the first call and kept for the life of the process. Throws
// GisModuleError "cannot load the GIS module <file>: <reason>" when it is missing, cannot be
// loaded or is not the program's own.
const GisModule& LoadGisModule();
