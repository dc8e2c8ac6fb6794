#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_options.h"
#include "import/table_reader.h"
#include "points/point_record.h"

// Turning the rows of a station table into points of the point file.

// A command line that does not fit the table: a column that the header does not have, or a CRS
// that PROJ does not know.
class ImportUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A point of the point file, with what the station map and the report say of it.
struct ImportedPoint : PointRecord {
  std::size_t line = 0;                      // the table's line of the row (of a group's first)
  std::string station;                       // with --station
  std::vector<std::string> coordinateTexts;  // the coordinate fields as the table has them
  // For a station whose x and y an earlier point already has: the index in `points` of the first
  // point with them.
  std::optional<std::size_t> sameXyAs;
  std::size_t readings = 1;  // the rows averaged into the point (--repeats mean)
  double heightM = 0;        // with --height (the mean of a group's with --repeats mean)
  std::vector<std::string> extraFields;  // the station map's further columns, as extraColumns
};

enum class LeftOutKind {
  kMissingValue,
  kNotANumber,
  kNotAnInteger,
  kOutOfRange,         // a longitude beyond -180…180 or a latitude beyond -90…90
  kOutsideProjection,  // PROJ found no position for it
  kMalformed,          // text after a closing quote, a quote inside an unquoted field
  kImplausible,        // a free-air anomaly beyond kPlausibleFaaMgal
};
inline constexpr int kLeftOutKinds = 7;

struct LeftOutRow {
  std::size_t line = 0;
  LeftOutKind kind = LeftOutKind::kMissingValue;
  std::string reason;  // "line 12: 'abc' in gravity_mgal is not a number"
};

// Stations that share x and y: the lines of the rows in the order of the table.
struct RepeatGroup {
  double x = 0, y = 0;
  std::vector<std::size_t> lines;
  double faaSpreadMgal = 0;  // the largest faa of the group less the smallest
};

struct ImportOutcome {
  std::vector<ImportedPoint> points;
  std::vector<LeftOutRow> leftOut;
  std::size_t rowsRead = 0;
  // The groups of two or more stations that share x and y, in the order of their first station;
  // with --repeats mean each has become one point.
  std::vector<RepeatGroup> repeats;
  std::size_t sharedXy = 0;                  // stations whose x and y an earlier one has already
  std::vector<std::size_t> keptImplausible;  // lines kept by --keep-implausible
  std::vector<std::string> coordinateNames;  // the header names of the coordinate columns
  // The rows left out for a number with a decimal comma and no point, read under '.', and where
  // the first of them is ("line 2, '10,53' in lon").
  std::size_t decimalCommaRows = 0;
  std::string firstDecimalComma;
  std::string chosenUtm;                     // the CRS that "--crs-to utm" chose, e.g. "EPSG:32734"
  std::string chosenTmerc;                   // the WKT of the CRS that "--crs-to tmerc" made
  std::string crsNote;                       // what the report says of the CRS "tmerc" made
  double centreLon = 0, centreLat = 0;       // where it was chosen
  std::vector<std::string> extraColumns;     // further columns of the station map (the terrain's)
};

// The 0-based column of `selector` in `header`: a name compared without regard to ASCII case,
// or else a 1-based number (tables/strict_number.h's integer). Throws ImportUsageError naming a
// few of the header's columns when there is none, and naming both when two columns have the name
// in different cases.
std::size_t FindColumn(const std::vector<std::string>& header, std::string_view option,
                       std::string_view selector);

// Converts every row of `table` as `options` say: numbers by tables/strict_number.h under the
// options' decimal separator, the options' placeholders as missing values, longitudes and
// latitudes checked against their ranges, free-air anomalies against kPlausibleFaaMgal, the
// stations that share x and y gathered (and averaged with --repeats mean), then the points
// numbered: by --point; with --station 1 to N in the table's order; otherwise by the 1-based
// number of the data row in the table (rows left out leave gaps, and a group averaged by
// --repeats mean has the number of its first row). Throws ImportUsageError (also for a CRS of the wrong kind) and CrsError.
ImportOutcome ImportStations(const Table& table, const ImportOptions& options);

// The point file as points/point_file_format.h lays it out.
std::string PointFileText(const ImportOutcome& outcome);

// The station map as tables/station_map_format.h lays it out, one row per point.
std::string StationMapText(const ImportOutcome& outcome);

// "missing value", "not a number", "not an integer", "out of range", "outside the projection",
// "malformed" or "implausible".
const char* LeftOutKindName(LeftOutKind kind);
