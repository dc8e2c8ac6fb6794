#include "app/result_export.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "gis/csv_table.h"
#include "gis/geopackage.h"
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

std::string ExportResultTable(const ResultTable& table, const std::string& path,
                              const std::optional<Crs>& crs) {
  try {
    if (path.size() >= 5 && path.compare(path.size() - 5, 5, ".gpkg") == 0) {
      WriteGeoPackage(CsvTableOf(table.records), path, crs);
      return {};
    }
    std::optional<ResultFile> file = OpenResultFile(path);
    if (!file) return "Error by writing file " + path + ": " + std::strerror(errno);
    WriteCsvHeader(*file);
    for (const ResultRecord& record : table.records) {
      DiskRingResult result = record.result;
      result.passed = record.passed;
      result.se_d = record.se_d;
      WriteCsvRow(*file, record.point, result);
    }
    CloseResultFile(*file);
    bool wholePoints = true;
    for (const ResultRecord& record : table.records) {
      wholePoints = wholePoints && IsWholePointNumber(record.point.point);
    }
    // A CSV named "....csvt" is its own sidecar's name: it keeps its rows and gets no types.
    if (CsvTypesPath(path) != path) {
      WriteCsvTypes(path, CsvHeaderColumns(false, false), wholePoints);
    }
    if (crs) WriteCrsSidecar(path, *crs);
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}
