/*
 * Prepares the two inputs of the gridding: the raster's extent with its nodata limit, and the
 * stations of each band. One set of templates serves a table held in memory and a CSV read as a
 * stream, through small adapters that look up columns and visit rows. The plan visits the rows
 * once; the bands visit them twice, since the trust rule must be known before the first d value
 * can be accepted. Plan and bands do not depend on each other.
 */
#include "gis/grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "crs/graticule.h"
#include "gis/gis_error.h"
#include "points/station_spacing.h"
#include "results/trust_rule.h"

// The grid's plan and bands, without GDAL: the companion makes them before it loads its GIS
// module for WriteGrid (grid.cpp).

namespace {

// The whole field must be one finite number: '1.5' gives 1.5, while '1.5 ' and '1,5' stop before
// the end and give nothing. from_chars ignores the locale and also accepts 'inf' and 'nan', which
// the finite check turns away.
std::optional<double> FieldNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct Coordinates {
  std::vector<MapPoint> points;  // every row's, in the table's order
};

// The rows of a table held whole, or of a CSV read row by row, each visited in order.
struct HeldRows {
  const CsvTable& table;
  std::optional<std::size_t> Column(std::string_view name) const { return table.Column(name); }
  template <typename Visit>
  void ForEach(const Visit& visit) const {
    for (const std::vector<std::string>& row : table.rows) visit(row);
  }
};
struct StreamedRows {
  CsvRowStream& rows;
  std::optional<std::size_t> Column(std::string_view name) const { return rows.Column(name); }
  template <typename Visit>
  void ForEach(const Visit& visit) const {
    // One stream can be visited more than once, so each visit goes back to the first row. The
    // visitor gets the one row buffer by reference and must copy what it keeps.
    rows.Rewind();
    std::vector<std::string> row;
    while (rows.Next(row)) visit(row);
  }
};

template <typename Rows>
Coordinates TableCoordinates(const Rows& table) {
  const std::optional<std::size_t> x = table.Column("x");
  const std::optional<std::size_t> y = table.Column("y");
  if (!x || !y) throw GisError("the table has no x and y columns");
  Coordinates coordinates;
  table.ForEach([&](const std::vector<std::string>& row) {
    const std::optional<double> px = FieldNumber(row[*x]);
    const std::optional<double> py = FieldNumber(row[*y]);
    if (px && py) coordinates.points.push_back({*px, *py});
  });
  return coordinates;
}

}  // namespace

double DefaultGridSpacing(double stationSpacingM) {
  // A station spacing of 730 has the power 100, and 5 x 100 fits, so 500; 180 fails at 500 and 200
  // and gives 100; 0.3 has the power 0.1 and gives 0.2. The input must be positive for the
  // logarithm.
  const double power = std::pow(10.0, std::floor(std::log10(stationSpacingM)));
  for (const double factor : {5.0, 2.0, 1.0}) {
    if (factor * power <= stationSpacingM) return factor * power;
  }
  // Reached when rounding in log10 or pow leaves the power itself a hair above the station
  // spacing.
  return power;
}

namespace {

template <typename Rows>
GridPlan PlanGridOf(const Rows& table, std::optional<double> spacingM) {
  const Coordinates coordinates = TableCoordinates(table);
  GridPlan plan;
  std::vector<double> xs, ys;
  xs.reserve(coordinates.points.size());
  ys.reserve(coordinates.points.size());
  for (const MapPoint& point : coordinates.points) {
    xs.push_back(point.x);
    ys.push_back(point.y);
  }
  // Worked out even when a spacing is given, because the nodata limit below rests on it.
  plan.stationSpacingM = MedianNearestNeighbourDistance(xs, ys);
  if (spacingM) {
    if (!(*spacingM > 0) || !std::isfinite(*spacingM)) {
      throw GisUsageError("--grid-spacing '" + GridNumberText(*spacingM) +
                          "': the spacing must be a positive number of metres");
    }
    plan.spacingM = *spacingM;
  } else if (plan.stationSpacingM) {
    plan.spacingM = DefaultGridSpacing(*plan.stationSpacingM);
  } else {
    throw GisUsageError(
        "the survey has no station spacing (fewer than two stations apart); give --grid-spacing");
  }
  // A table without stations gets this far when a spacing is given, and front() below needs one
  // point.
  if (coordinates.points.empty()) throw GisError("the table has no station");

  double minX = coordinates.points.front().x, maxX = minX;
  double minY = coordinates.points.front().y, maxY = minY;
  for (const MapPoint& p : coordinates.points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const double s = plan.spacingM;
  // Edges at whole multiples of the spacing; a station on the far edge gets a cell of its own.
  const double west = std::floor(minX / s) * s;
  const double south = std::floor(minY / s) * s;
  // With a spacing of 100 and stations from x = 1234 to 1500, west is 1200 and the count is
  // floor(3) + 1 = 4, so the raster runs to 1600.
  const double columns = std::floor((maxX - west) / s) + 1;
  const double rows = std::floor((maxY - south) / s) + 1;
  const double cells = columns * rows;
  // Compared as doubles, before the cast: a count too large for an int64 would make the cast
  // undefined. The negated form also refuses a count that is NaN.
  if (!(cells <= kMaxGridCells)) {
    char size[160];
    std::snprintf(size, sizeof size, "%.0f x %.0f = %.0f cells", columns, rows, cells);
    throw GisUsageError("--grid-spacing '" + GridNumberText(s) + "' would make a raster of " + size +
                        ", more than 268435456 (2^28)");
  }
  plan.west = west;
  plan.north = south + rows * s;
  plan.columns = static_cast<std::int64_t>(columns);
  plan.rows = static_cast<std::int64_t>(rows);
  // The centre of a cell of side 100 lies 70.7 from its corners; the factor 1.0001 keeps a station
  // on a corner within the limit despite rounding. A survey without a station spacing counts three
  // cell sides instead.
  const double halfDiagonal = s * std::sqrt(0.5);
  plan.nodataLimitM =
      std::max(kNodataStationSpacings * plan.stationSpacingM.value_or(s), halfDiagonal * 1.0001);
  return plan;
}

template <typename Rows>
std::vector<GridBand> GridBandsOf(const Rows& table, std::vector<std::string>& notes) {
  const std::optional<std::size_t> x = table.Column("x");
  const std::optional<std::size_t> y = table.Column("y");
  if (!x || !y) throw GisError("the table has no x and y columns");
  // Without a passed column, a point counts as passed when its d field is not empty.
  const std::optional<std::size_t> passed = table.Column("passed");
  const std::optional<std::size_t> se = table.Column("se_d");

  // The trust rule over the passed points' se(d), as the summary and the pictures apply it.
  std::vector<std::optional<double>> seOfPassed;
  const auto isPassed = [&](const std::vector<std::string>& row, std::size_t dColumn) {
    return passed ? row[*passed] == "1" : !row[dColumn].empty();
  };
  if (const std::optional<std::size_t> d = table.Column("d")) {
    table.ForEach([&](const std::vector<std::string>& row) {
      // A passed point with no readable se_d is still handed to the rule, as an empty entry.
      // Coordinates are not asked for here, so a point without them counts in the rule although no
      // band will hold it.
      if (isPassed(row, *d)) seOfPassed.push_back(se ? FieldNumber(row[*se]) : std::nullopt);
    });
  }
  const TrustRule rule = MakeTrustRule(seOfPassed);
  // Assigning a fresh vector gives the memory back before the bands grow; clear() would keep the
  // capacity.
  seOfPassed = std::vector<std::optional<double>>();

  // Every band in one visit of the rows.
  std::vector<GridBand> found;
  std::vector<std::size_t> columns;
  for (const GridQuantity& quantity : kGridQuantities) {
    const std::optional<std::size_t> column = table.Column(quantity.column);
    if (!column) continue;
    GridBand& band = found.emplace_back();
    band.name = quantity.column;
    band.unit = quantity.unit;
    columns.push_back(*column);
  }
  table.ForEach([&](const std::vector<std::string>& row) {
    const std::optional<double> px = FieldNumber(row[*x]);
    const std::optional<double> py = FieldNumber(row[*y]);
    if (!px || !py) return;
    for (std::size_t b = 0; b < found.size(); ++b) {
      const std::size_t column = columns[b];
      const std::optional<double> value = FieldNumber(row[column]);
      if (!value) continue;
      // d alone is filtered by the trust rule; the other bands take every row that has coordinates
      // and a finite value.
      if (found[b].name == "d" &&
          !(isPassed(row, column) && rule.Trusts(se ? FieldNumber(row[*se]) : std::nullopt))) {
        continue;
      }
      found[b].x.push_back(*px);
      found[b].y.push_back(*py);
      found[b].value.push_back(*value);
    }
  });

  std::vector<GridBand> bands;
  for (GridBand& band : found) {
    const bool trustedOnly = band.name == "d";
    if (band.value.empty()) {
      notes.push_back(trustedOnly ? "no trusted point: the grid has no d band"
                                  : "no value of " + band.name + ": the grid has no " + band.name +
                                        " band");
      continue;
    }
    bands.push_back(std::move(band));
  }
  return bands;
}

}  // namespace

GridPlan PlanGrid(const CsvTable& table, std::optional<double> spacingM) {
  return PlanGridOf(HeldRows{table}, spacingM);
}

GridPlan PlanGrid(CsvRowStream& rows, std::optional<double> spacingM) {
  return PlanGridOf(StreamedRows{rows}, spacingM);
}

std::vector<GridBand> GridBands(const CsvTable& table, std::vector<std::string>& notes) {
  return GridBandsOf(HeldRows{table}, notes);
}

std::vector<GridBand> GridBands(CsvRowStream& rows, std::vector<std::string>& notes) {
  return GridBandsOf(StreamedRows{rows}, notes);
}
