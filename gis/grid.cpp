#include "gis/grid.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdalgrid.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <memory>

#include "crs/graticule.h"
#include "gis/gdal_handles.h"
#include "gis/gis_error.h"
#include "gis/gis_output.h"
#include "points/station_spacing.h"
#include "results/trust_rule.h"

namespace {

// Cells gridded at a time: a strip of rows, so that a large raster needs no buffer of its size.
constexpr std::int64_t kStripCells = 1 << 22;

std::string NumberText(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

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

Coordinates TableCoordinates(const CsvTable& table) {
  const std::optional<std::size_t> x = table.Column("x");
  const std::optional<std::size_t> y = table.Column("y");
  if (!x || !y) throw GisError("the table has no x and y columns");
  Coordinates coordinates;
  coordinates.points.reserve(table.rows.size());
  for (const std::vector<std::string>& row : table.rows) {
    const std::optional<double> px = FieldNumber(row[*x]);
    const std::optional<double> py = FieldNumber(row[*y]);
    if (px && py) coordinates.points.push_back({*px, *py});
  }
  return coordinates;
}

struct GridOptionsFree {
  void operator()(void* options) const noexcept { CPLFree(options); }
};
struct GridContextFree {
  void operator()(GDALGridContext* context) const noexcept { GDALGridContextFree(context); }
};

}  // namespace

double DefaultGridSpacing(double stationSpacingM) {
  const double power = std::pow(10.0, std::floor(std::log10(stationSpacingM)));
  for (const double factor : {5.0, 2.0, 1.0}) {
    if (factor * power <= stationSpacingM) return factor * power;
  }
  return power;
}

GridPlan PlanGrid(const CsvTable& table, std::optional<double> spacingM) {
  const Coordinates coordinates = TableCoordinates(table);
  GridPlan plan;
  std::vector<double> xs, ys;
  xs.reserve(coordinates.points.size());
  ys.reserve(coordinates.points.size());
  for (const MapPoint& point : coordinates.points) {
    xs.push_back(point.x);
    ys.push_back(point.y);
  }
  plan.stationSpacingM = MedianNearestNeighbourDistance(xs, ys);
  if (spacingM) {
    if (!(*spacingM > 0) || !std::isfinite(*spacingM)) {
      throw GisUsageError("--grid-spacing '" + NumberText(*spacingM) +
                          "': the spacing must be a positive number of metres");
    }
    plan.spacingM = *spacingM;
  } else if (plan.stationSpacingM) {
    plan.spacingM = DefaultGridSpacing(*plan.stationSpacingM);
  } else {
    throw GisUsageError(
        "the survey has no station spacing (fewer than two stations apart); give --grid-spacing");
  }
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
  const double columns = std::floor((maxX - west) / s) + 1;
  const double rows = std::floor((maxY - south) / s) + 1;
  const double cells = columns * rows;
  if (!(cells <= kMaxGridCells)) {
    char size[160];
    std::snprintf(size, sizeof size, "%.0f x %.0f = %.0f cells", columns, rows, cells);
    throw GisUsageError("--grid-spacing '" + NumberText(s) + "' would make a raster of " + size +
                        ", more than 268435456 (2^28)");
  }
  plan.west = west;
  plan.north = south + rows * s;
  plan.columns = static_cast<std::int64_t>(columns);
  plan.rows = static_cast<std::int64_t>(rows);
  const double halfDiagonal = s * std::sqrt(0.5);
  plan.nodataLimitM =
      std::max(kNodataStationSpacings * plan.stationSpacingM.value_or(s), halfDiagonal * 1.0001);
  return plan;
}

std::vector<GridBand> GridBands(const CsvTable& table, std::vector<std::string>& notes) {
  const std::optional<std::size_t> x = table.Column("x");
  const std::optional<std::size_t> y = table.Column("y");
  if (!x || !y) throw GisError("the table has no x and y columns");
  const std::optional<std::size_t> passed = table.Column("passed");
  const std::optional<std::size_t> se = table.Column("se_d");

  // The trust rule over the passed points' se(d), as the summary and the pictures apply it.
  std::vector<std::optional<double>> seOfPassed;
  const auto isPassed = [&](const std::vector<std::string>& row, std::size_t dColumn) {
    return passed ? row[*passed] == "1" : !row[dColumn].empty();
  };
  if (const std::optional<std::size_t> d = table.Column("d")) {
    for (const std::vector<std::string>& row : table.rows) {
      if (isPassed(row, *d)) seOfPassed.push_back(se ? FieldNumber(row[*se]) : std::nullopt);
    }
  }
  const TrustRule rule = MakeTrustRule(seOfPassed);

  std::vector<GridBand> bands;
  for (const GridQuantity& quantity : kGridQuantities) {
    const std::optional<std::size_t> column = table.Column(quantity.column);
    if (!column) continue;
    const bool trustedOnly = quantity.column == "d";
    GridBand band;
    band.name = quantity.column;
    band.unit = quantity.unit;
    for (const std::vector<std::string>& row : table.rows) {
      const std::optional<double> value = FieldNumber(row[*column]);
      const std::optional<double> px = FieldNumber(row[*x]);
      const std::optional<double> py = FieldNumber(row[*y]);
      if (!value || !px || !py) continue;
      if (trustedOnly &&
          !(isPassed(row, *column) && rule.Trusts(se ? FieldNumber(row[*se]) : std::nullopt))) {
        continue;
      }
      band.x.push_back(*px);
      band.y.push_back(*py);
      band.value.push_back(*value);
    }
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

void WriteGrid(const std::vector<GridBand>& bands, const GridPlan& plan, const std::string& path,
               const std::optional<Crs>& crs) {
  GDALAllRegister();
  const GdalProblems problems;
  const auto fail = [&](const std::string& cause) {
    throw GisError("Error by writing file " + path + ": " + cause);
  };
  if (bands.empty()) fail("no quantity to grid");
  const std::string part = GisPartPath(path);
  DiscardGisOutput(path);
  GDALDriverH const driver = GDALGetDriverByName("GTiff");
  if (driver == nullptr) fail("GDAL has no GeoTIFF driver");
  try {
    char** options = nullptr;
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    options = CSLSetNameValue(options, "PREDICTOR", "3");
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
    const int columns = static_cast<int>(plan.columns);
    const int rows = static_cast<int>(plan.rows);
    DatasetPtr dataset(GDALCreate(driver, part.c_str(), columns, rows,
                                  static_cast<int>(bands.size()), GDT_Float32, options));
    CSLDestroy(options);
    if (!dataset) fail(problems.LastProblem());
    double geoTransform[6] = {plan.west, plan.spacingM, 0, plan.north, 0, -plan.spacingM};
    if (GDALSetGeoTransform(dataset.get(), geoTransform) != CE_None) fail(problems.LastProblem());
    if (crs) {
      const SrsPtr srs = MakeSpatialReference(crs);
      if (!srs || GDALSetSpatialRef(dataset.get(), srs.get()) != CE_None) {
        fail("GDAL cannot take the CRS " + crs->Label());
      }
    }

    const std::string algorithm = "invdistnn:power=" + NumberText(kGridPower) +
                                  ":smoothing=0:radius=" + NumberText(plan.nodataLimitM) +
                                  ":max_points=" + std::to_string(kGridMaxPoints) +
                                  ":min_points=1:nodata=" + NumberText(kGridNodata);
    const std::int64_t stripRows = std::max<std::int64_t>(1, kStripCells / plan.columns);
    std::vector<float> strip(static_cast<std::size_t>(std::min(stripRows, plan.rows) * columns));
    std::vector<float> flipped(strip.size());
    for (std::size_t b = 0; b < bands.size(); ++b) {
      const GridBand& band = bands[b];
      GDALRasterBandH const raster = GDALGetRasterBand(dataset.get(), static_cast<int>(b) + 1);
      GDALSetDescription(raster, band.name.c_str());
      GDALSetRasterUnitType(raster, band.unit.c_str());
      GDALSetRasterNoDataValue(raster, kGridNodata);

      GDALGridAlgorithm kind{};
      void* rawOptions = nullptr;
      if (ParseAlgorithmAndOptions(algorithm.c_str(), &kind, &rawOptions) != CE_None) {
        fail(problems.LastProblem());
      }
      const std::unique_ptr<void, GridOptionsFree> gridOptions(rawOptions);
      const std::unique_ptr<GDALGridContext, GridContextFree> context(
          GDALGridContextCreate(kind, gridOptions.get(), static_cast<GUInt32>(band.value.size()),
                                band.x.data(), band.y.data(), band.value.data(), TRUE));
      if (!context) fail(problems.LastProblem());
      for (std::int64_t top = 0; top < plan.rows; top += stripRows) {
        const std::int64_t count = std::min(stripRows, plan.rows - top);
        const double stripNorth = plan.north - static_cast<double>(top) * plan.spacingM;
        const double stripSouth = stripNorth - static_cast<double>(count) * plan.spacingM;
        const double east = plan.west + static_cast<double>(columns) * plan.spacingM;
        // GDAL's rows run from the strip's south edge up; the raster's from its north edge down.
        if (GDALGridContextProcess(context.get(), plan.west, east, stripSouth, stripNorth,
                                   static_cast<GUInt32>(columns), static_cast<GUInt32>(count),
                                   GDT_Float32, strip.data(), nullptr, nullptr) != CE_None) {
          fail(problems.LastProblem());
        }
        for (std::int64_t r = 0; r < count; ++r) {
          std::copy_n(strip.begin() + (count - 1 - r) * columns, columns,
                      flipped.begin() + r * columns);
        }
        if (GDALRasterIO(raster, GF_Write, 0, static_cast<int>(top), columns,
                         static_cast<int>(count), flipped.data(), columns, static_cast<int>(count),
                         GDT_Float32, 0, 0) != CE_None) {
          fail(problems.LastProblem());
        }
      }
    }
    CPLErrorReset();
    dataset.reset();
    if (CPLGetLastErrorType() >= CE_Failure) fail(problems.LastProblem());
  } catch (...) {
    DiscardGisOutput(path);
    throw;
  }
  FinishGisOutput(path);
}
