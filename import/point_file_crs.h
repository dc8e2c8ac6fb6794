#pragma once

#include <cstdio>
#include <string>

#include "import/import_options.h"
#include "import/station_import.h"

// The point file's CRS, written beside it as a .prj sidecar (crs/crs.h) so that the companion,
// the map program and GIS programs know it: the CRS of --crs-to (the UTM zone it chose for
// "utm", the transverse Mercator it made for "tmerc"), or with --x and --y and no --crs-to that
// of --crs-from, the coordinates being copied.
// Reports the sidecar on `err`, or warns that no CRS is known (plane coordinates without
// --crs-from). Returns false after reporting why the sidecar could not be written.
bool WritePointFileCrs(std::FILE* err, const ImportOptions& options, const ImportOutcome& outcome);

// The text of that CRS as PROJ reads it (an EPSG code, a PROJ string or WKT), or "" where x and y
// have none: the one CRS of the points' x and y for the sidecar and for the way into a DEM.
std::string PointFileCrsText(const ImportOptions& options, const ImportOutcome& outcome);
