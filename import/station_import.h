#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_options.h"
#include "import/table_reader.h"

// Turning the rows of a station table into points of the point file.

// A command line that does not fit the table: a column that the header does not have, or a CRS
// that PROJ does not know.
class ImportUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ImportedPoint {
  double x = 0;
  double y = 0;
  double point = 0;
  double nte = 0;
  double faa = 0;
  double pom = 0;
  std::string station;                       // with --station
  std::vector<std::string> coordinateTexts;  // the coordinate fields as the table has them
};

enum class LeftOutKind { kMissingValue, kNotANumber, kNotAnInteger, kOutsideProjection };

struct LeftOutRow {
  std::size_t line = 0;
  LeftOutKind kind = LeftOutKind::kMissingValue;
  std::string reason;  // "line 12: 'abc' in gravity_mgal is not a number"
};

struct ImportOutcome {
  std::vector<ImportedPoint> points;
  std::vector<LeftOutRow> leftOut;
  std::size_t rowsRead = 0;
  std::size_t sharedXy = 0;                  // points whose x and y an earlier point has already
  std::vector<std::string> coordinateNames;  // the header names of the coordinate columns
  std::string chosenUtm;                     // the CRS that "--crs-to utm" chose, e.g. "EPSG:32734"
  double centreLon = 0, centreLat = 0;       // where it was chosen
};

// The 0-based column of `selector` in `header`: a name compared without regard to ASCII case,
// or else a 1-based number. Throws ImportUsageError naming the header's columns.
std::size_t FindColumn(const std::vector<std::string>& header, std::string_view option,
                       std::string_view selector);

// Converts every row of `table` as `options` say. Throws ImportUsageError and CrsError.
ImportOutcome ImportStations(const Table& table, const ImportOptions& options);

// The point file: "x y point nte faa pom", then one line per point, LF line ends, each number as
// the shortest text that reads back as the same double.
std::string PointFileText(const ImportOutcome& outcome);

// The station map: "point,station," and the coordinate names, then one row per point, CR LF line
// ends; a field is quoted when it holds a comma, a double quote, CR or LF.
std::string StationMapText(const ImportOutcome& outcome);

// A field of a CSV row after RFC 4180.
std::string CsvField(std::string_view text);

// "missing value", "not a number", "not an integer" or "outside the projection".
const char* LeftOutKindName(LeftOutKind kind);
