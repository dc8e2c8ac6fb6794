/*
 * Names the CSV's columns and writes the sidecar that gives their types. WriteCsvTypes joins the
 * path and the line built here and leaves the file itself to WriteFileReplacing.
 */
#include "results/csv_types.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "files/replace_file.h"
#include "results/result_file.h"
#include "results/result_format.h"

std::string CsvTypesPath(std::string_view csvPath) {
  std::filesystem::path path{std::string(csvPath)};
  // Only the last extension changes: survey.1.csv becomes survey.1.csvt, and a name without one
  // gains it.
  path.replace_extension(".csvt");
  return path.string();
}

std::string CsvTypesLine(std::span<const std::string> columns, bool wholePoints) {
  std::string line;
  for (const std::string& column : columns) {
    if (!line.empty()) line += ',';
    line += '"';
    line += CsvColumnType(column, wholePoints);
    line += '"';
  }
  return line + "\r\n";
}

std::vector<std::string> CsvHeaderColumns(bool withStation, bool withField) {
  std::vector<std::string> columns(kResultCsvColumns.begin(), kResultCsvColumns.end());
  // Position 1 is directly after point; the field columns go at the end, so they follow status
  // either way.
  if (withStation) columns.insert(columns.begin() + 1, std::string(kResultCsvStationColumn));
  if (withField) {
    columns.insert(columns.end(), kResultCsvFieldColumns.begin(), kResultCsvFieldColumns.end());
  }
  return columns;
}

std::string WriteCsvTypes(const std::string& csvPath, std::span<const std::string> columns,
                          bool wholePoints) {
  const std::string sidecar = CsvTypesPath(csvPath);
  WriteFileReplacing(sidecar, CsvTypesLine(columns, wholePoints));
  return sidecar;
}
