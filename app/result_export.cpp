/*
 * Writes a result table to disk in the format that the path's suffix selects, and adds a density
 * field to a table held in memory. Exceptions from reading a CRS or from an export end here: the
 * CRS becomes empty, and the export returns the error's text. WithDensityField lets them through,
 * so its caller must catch them. The functions share no state, which lets an export and a field
 * computation run on a worker thread.
 */
#include "app/result_export.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "density/result_field.h"
#include "gis/csv_table.h"
#include "gis/geopackage.h"
#include "gis/grid.h"
#include "results/csv_export.h"
#include "results/csv_types.h"
#include "results/result_file.h"

std::optional<Crs> ShownResultCrs(const std::string& resultPath) {
  try {
    return ReadCrsSidecar(resultPath);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

// The size test comes first because the subtraction is unsigned: a text shorter than the ending
// would wrap round to a huge offset.
bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string ExportResultTable(const ResultTable& table, const std::string& path,
                              const std::optional<Crs>& crs) {
  try {
    if (EndsWith(path, ".gpkg")) {
      WriteGeoPackage(CsvTableOf(table.records), path, crs);
      return {};
    }
    if (EndsWith(path, ".tif") || EndsWith(path, ".tiff")) {
      const CsvTable csv = CsvTableOf(table.records);
      std::vector<std::string> notes;
      const std::vector<GridBand> bands = GridBands(csv, notes);
      if (bands.empty()) return "Error by writing file " + path + ": no point has a value to grid";
      WriteGrid(bands, PlanGrid(csv, std::nullopt), path, crs);
      return {};
    }
    std::optional<ResultFile> file = OpenResultFile(path);
    // errno still holds the cause only while nothing else runs after the failed open, so the
    // message is built at once.
    if (!file) return "Error by writing file " + path + ": " + std::strerror(errno);
    WriteCsvHeader(*file, false, table.hasField);
    for (const ResultRecord& record : table.records) {
      // The row writer reads the pass flag and se(d) from the result, while the table holds them
      // on the record, so they are copied across first.
      DiskRingResult result = record.result;
      result.passed = record.passed;
      result.se_d = record.se_d;
      WriteCsvRow(*file, record.point, result, nullptr,
                  record.field ? &*record.field : nullptr);
    }
    CloseResultFile(*file);
    // One fractional point number is enough to make the column not whole; a table without records
    // counts as whole.
    bool wholePoints = true;
    for (const ResultRecord& record : table.records) {
      wholePoints = wholePoints && IsWholePointNumber(record.point.point);
    }
    // A CSV named "....csvt" is its own sidecar's name: it keeps its rows and gets no types.
    if (CsvTypesPath(path) != path) {
      WriteCsvTypes(path, CsvHeaderColumns(false, table.hasField), wholePoints);
    }
    if (crs) WriteCrsSidecar(path, *crs);
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// Points and results are built in record order, so entry i of the computed columns belongs to
// record i. The field goes into a copy, and the caller's table stays unchanged.
ResultTable WithDensityField(const ResultTable& table, double radiusM, double outerRadiusM) {
  std::vector<PointRecord> points;
  std::vector<DiskRingResult> results;
  points.reserve(table.records.size());
  results.reserve(table.records.size());
  for (const ResultRecord& record : table.records) {
    points.push_back(record.point);
    DiskRingResult result = record.result;
    result.passed = record.passed;
    result.se_d = record.se_d;
    results.push_back(result);
  }
  ResultFieldSettings settings;
  settings.radiusM = radiusM;
  settings.outerRadiusM = outerRadiusM;
  const ResultField field = ComputeResultField(points, results, settings);
  ResultTable withField = table;
  for (std::size_t i = 0; i < withField.records.size(); ++i) {
    withField.records[i].field = field.columns[i];
  }
  withField.hasField = true;
  return withField;
}
