#pragma once

#include <optional>
#include <string>

#include "crs/crs.h"
#include "results/result_file_reader.h"

// The result view's Export…: the shown result as a GIS opens it, by the chosen name's suffix.
// ".gpkg": the GeoPackage the companion's --gpkg writes (gis/geopackage.h); ".tif" or ".tiff": the
// GeoTIFF the companion's --grid writes (gis/grid.h, at the default spacing); anything else: the
// companion's CSV (results/csv_export.h), with its .csvt of column types (results/csv_types.h) and
// the CRS's .prj sidecar beside it when one is known.
// Each record's se(d) and density field go with it where the table holds them. No toolkit here.

// The CRS of the shown result: the .prj sidecar of its file; nothing when there is none or PROJ
// cannot read it (the view then draws no graticule and exports without a CRS).
std::optional<Crs> ShownResultCrs(const std::string& resultPath);

// Returns why the file could not be written ("Error by writing file <path>: <cause>"), or an empty
// text.
std::string ExportResultTable(const ResultTable& table, const std::string& path,
                              const std::optional<Crs>& crs);

// `table` with the density field of its results and their Bouguer anomalies, as the companion's
// --field-radius gives them (density/result_field.h): the field's radius `radiusM`, the run's
// outer radius `outerRadiusM` for the lopsided windows (0 keeps every estimate). Throws what
// ComputeResultField throws.
ResultTable WithDensityField(const ResultTable& table, double radiusM, double outerRadiusM);
