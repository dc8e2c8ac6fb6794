#pragma once

#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The types of the companion's CSV columns, for the programs that read a CSV into typed fields:
// its sidecar of column types, the CSV's name with ".csvt" for its extension (results.csv ->
// results.csvt), one line that names the type of each column in order, in the form of GDAL's CSV
// driver, which QGIS reads too:
//   "Integer64","Real","Real",...,"Integer","Integer","Integer(Boolean)","Real","String"
// The rule goes by the column's name, so that columns the CSV gains later get their type without
// a list kept here: the counts disk_n and ring_n and every name ending in "_n" (rho_field_n) are
// Integer, passed (1 or 0) Integer(Boolean), station, status and every name ending in "_note"
// String, point Integer64 when every point number is a whole number that a 64-bit integer holds
// and Real otherwise, every other column Real.

// The type of one column, as the sidecar names it. `wholePoints` tells the point column's.
// (Inline, as the GIS module takes it without the results' library.)
inline std::string_view CsvColumnType(std::string_view column, bool wholePoints) {
  if (column == "point") return wholePoints ? "Integer64" : "Real";
  if (column == "passed") return "Integer(Boolean)";
  if (column == "n" || column == "N" || column.ends_with("_n")) return "Integer";
  if (column == "station" || column == "status" || column.ends_with("_note")) return "String";
  return "Real";
}

// Whether the point number is one that the point column's Integer64 holds as it is.
inline bool IsWholePointNumber(double point) {
  // 2^63 is the first double past the 64-bit integers.
  return std::trunc(point) == point && std::fabs(point) < 9223372036854775808.0;
}

// The sidecar's name for `csvPath`.
std::string CsvTypesPath(std::string_view csvPath);

// The sidecar's line for these columns, CR LF included.
std::string CsvTypesLine(std::span<const std::string> columns, bool wholePoints);

// The CSV's header columns in order (results/csv_export.h's WriteCsvHeader writes them).
std::vector<std::string> CsvHeaderColumns(bool withStation, bool withField);

// Writes the sidecar of `csvPath` for a CSV with these columns, whole or not at all
// (files/replace_file.h), and returns its name. Throws FileError "Error by opening file <sidecar>:
// <cause>" or "Error by writing file <sidecar>: <cause>".
std::string WriteCsvTypes(const std::string& csvPath, std::span<const std::string> columns,
                          bool wholePoints);
