#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crs/crs.h"
#include "gis/csv_rows.h"
#include "gis/csv_table.h"
#include "gis/gis_error.h"

// The companion's CSV as a GeoPackage (OGR's GPKG driver): one point layer named
// kGpkgLayerName, one feature per row in the CSV's order (feature ids 1, 2, ...), its point at x
// and y, and every column of the CSV as a field named and typed as gis/gis_columns.h says: an
// integer as an integer, a real as the very double its text reads back to (but -0, which SQLite
// stores as 0), station and status as text, an empty field as null. The layer carries the CRS
// when one is known (the undefined Cartesian system, srs_id -1, otherwise) and an R-tree spatial
// index; the features are written in one transaction. The file is written whole or not at all
// (gis/gis_output.h).

inline constexpr std::string_view kGpkgLayerName = "density";

// Throws GisError "Error by writing file <path>: <cause>", also for a table without x and y or a
// field that is not what its column holds.
void WriteGeoPackage(const CsvTable& table, const std::string& path, const std::optional<Crs>& crs);

// The GeoPackage into the part file of `path` (gis/gis_output.h) only, for a caller that gives it
// its name (GisTemporary) together with other outputs. `stop` is polled every few hundred rows.
// Throws as WriteGeoPackage, and GisStopped; the part file is removed then.
void WriteGeoPackagePart(const CsvTable& table, const std::string& path,
                         const std::optional<Crs>& crs, GisStop stop);
// The same from the CSV read row by row, for a CSV of any length.
void WriteGeoPackageStream(CsvRowStream& rows, const std::string& path,
                           const std::optional<Crs>& crs, GisStop stop);
// The same from the rows that `nextRow` gives one at a time (false after the last), under the
// header `columns`; the point field is a 64-bit integer when `wholePoints` (every point number of
// the rows a whole number, results/csv_types.h), a real otherwise.
void WriteGeoPackageRows(const std::vector<std::string>& columns,
                         const std::function<bool(std::vector<std::string>& row)>& nextRow,
                         const std::string& path, const std::optional<Crs>& crs, GisStop stop,
                         bool wholePoints);
