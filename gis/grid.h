#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crs/crs.h"
#include "gis/csv_rows.h"
#include "gis/csv_table.h"
#include "gis/gis_error.h"

// The companion's CSV as a GeoTIFF of grids: one Float32 band for each quantity the CSV holds,
// interpolated by GDAL's gridding (GDALGridContextProcess with "invdistnn": the inverse distance
// to a power over the nearest stations within a radius). That algorithm because it honours the
// data (a cell centre on a station takes the station's value), never leaves the range of the
// values around a cell (no overshoot where d swings), looks only within the radius (a station far
// away does not bleed into an empty part of the survey), and its radius gives the nodata rule
// directly: a cell whose nearest station with a value lies farther than the nodata limit holds
// kGridNodata. Cell edges lie at whole multiples of the spacing, so that grids of one spacing
// overlay cell for cell; the raster is north up, with the CRS and geotransform set.

// The quantities gridded, each when the CSV has its column, named by the column with its unit.
struct GridQuantity {
  std::string_view column;
  std::string_view unit;
};
inline constexpr GridQuantity kGridQuantities[] = {
    {"d", "g/cm3"},             // the trusted d (results/trust_rule.h) only
    {"rho_field", "g/cm3"},     // the density field
    {"bouguer_field", "mGal"},  // its Bouguer anomaly
};

// The power of the distance weights, the most stations a cell averages, and the nodata limit in
// station spacings.
inline constexpr double kGridPower = 2;
inline constexpr int kGridMaxPoints = 12;
inline constexpr double kNodataStationSpacings = 3;
// Float32's lowest value: no quantity here comes near it.
inline constexpr double kGridNodata = -3.4028234663852886e38;
// A raster of more cells is refused (2^28, a gigabyte a band).
inline constexpr double kMaxGridCells = 268435456.0;

struct GridPlan {
  double spacingM = 0;                    // the cell's side
  std::optional<double> stationSpacingM;  // the survey's (points/station_spacing.h)
  double west = 0;                        // the raster's left edge
  double north = 0;                       // its top edge
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  // A cell whose nearest station with a value lies farther holds nodata:
  // kNodataStationSpacings station spacings, and never less than half a cell's diagonal, so that
  // a cell holding a station always has a value.
  double nodataLimitM = 0;
};

// The shortest text that reads back to `value`, as the grid's messages and GDAL's gridding options
// write a number; "?" for none.
inline std::string GridNumberText(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

// The default spacing for a station spacing: the largest 1, 2 or 5 times a power of ten that
// is not above it.
double DefaultGridSpacing(double stationSpacingM);

// The grid over every station of the table (its x and y), at `spacingM` or by default
// DefaultGridSpacing of the station spacing. Throws GisUsageError "--grid-spacing '<value>': ..."
// for a spacing not positive and finite, for a raster beyond kMaxGridCells ("... would make a
// raster of C x R = N cells, more than 268435456"), and when no spacing is given and the
// survey has none (fewer than two stations apart); GisError for a table without x and y.
GridPlan PlanGrid(const CsvTable& table, std::optional<double> spacingM);
// The same for the CSV read row by row (from its first row, whatever was read before).
GridPlan PlanGrid(CsvRowStream& rows, std::optional<double> spacingM);

// One band's stations: those with a value of the quantity.
struct GridBand {
  std::string name;  // the CSV's column
  std::string unit;
  std::vector<double> x, y, value;
};

// The bands the table can fill, in kGridQuantities' order. A quantity without any station is left
// out, with a note for the user in `notes` ("no trusted point: the grid has no d band").
std::vector<GridBand> GridBands(const CsvTable& table, std::vector<std::string>& notes);
// The same for the CSV read row by row.
std::vector<GridBand> GridBands(CsvRowStream& rows, std::vector<std::string>& notes);

// Writes the GeoTIFF (deflate-compressed, tiled), whole or not at all (gis/gis_output.h). Throws
// GisError "Error by writing file <path>: <cause>".
void WriteGrid(const std::vector<GridBand>& bands, const GridPlan& plan, const std::string& path,
               const std::optional<Crs>& crs);

// The grid into the part file of `path` (gis/gis_output.h) only, for a caller that gives it its
// name (GisTemporary) together with other outputs. `stop` is polled by GDAL's gridding as it goes
// and between the strips written. Throws as WriteGrid, and GisStopped; the part file is removed
// then.
void WriteGridPart(const std::vector<GridBand>& bands, const GridPlan& plan,
                   const std::string& path, const std::optional<Crs>& crs, GisStop stop);
