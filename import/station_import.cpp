#include "import/station_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "files/interrupt.h"
#include "import/coordinate_transform.h"
#include "import/gravity.h"
#include "import/import_hints.h"
#include "import/repeated_stations.h"
#include "import/survey_projection.h"
#include "points/point_file_format.h"
#include "tables/csv.h"
#include "tables/station_map_format.h"
#include "tables/strict_number.h"

namespace {

// How many of the table's columns a message names before it says how many more there are.
constexpr std::size_t kListedColumns = 12;

// Changes only the bytes A to Z, whatever locale is set; letters outside ASCII have to match
// exactly, so É and é are different names.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first, which also keeps std::equal from reading past the end of b.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
           return AsciiLower(p) == AsciiLower(q);
         });
}

// Counts from 1, as FindColumn does for a selector, so the number shown in a message can be given
// back as the option's value.
std::string ColumnName(const std::vector<std::string>& header, std::size_t index) {
  return std::to_string(index + 1) + " '" + header[index] + "'";
}

// The first columns of the header and how many more there are: a table of many thousand columns
// gives a message of one line.
std::string HeaderList(const std::vector<std::string>& header) {
  std::string list;
  for (std::size_t i = 0; i < header.size() && i < kListedColumns; ++i) {
    if (i > 0) list += ", ";
    list += ColumnName(header, i);
  }
  // With 15 columns the first 12 are named and the text ends in "and 3 more".
  if (header.size() > kListedColumns) {
    list += " and " + std::to_string(header.size() - kListedColumns) + " more";
  }
  return list;
}

// A chosen column: where it is and what the reports call it.
struct Column {
  std::size_t index = 0;
  std::string name;
};

// Nothing comes back only for an option that was not given; a selector that fits no column makes
// FindColumn throw instead.
std::optional<Column> Choose(const std::vector<std::string>& header, std::string_view option,
                             const std::string& selector) {
  if (selector.empty()) return std::nullopt;
  const std::size_t index = FindColumn(header, option, selector);
  // A column without a heading is named by its place, so index 2 becomes "column 3" in the reasons
  // for rows left out.
  return Column{index,
                header[index].empty() ? "column " + std::to_string(index + 1) : header[index]};
}

// The station's values read from its row, before any transform.
struct RowValues {
  double a = 0, b = 0;  // x and y, or longitude and latitude
  // Set whenever a latitude column is chosen, be it the one of --lon and --lat or a --lat beside x
  // and y. When it is empty, gravity needs a latitude computed from the coordinates.
  std::optional<double> latitude;
  double height = 0, gravity = 0, faa = 0, nte = 0, pom = 0;
  double point = 0;
};

// Reads the fields of one row and records the first problem of the row.
class RowReader {
 public:
  RowReader(const TableRow& row, const ImportOptions& options, const MissingValues& missing)
      : row_(row), options_(options), missing_(missing) {
    if (!row.malformed.empty()) Fail(LeftOutKind::kMalformed, "malformed (" + row.malformed + ")");
  }

  // A row shorter than the header gives an empty text for the fields it lacks, which Present
  // reports as a missing value. The view points into the row and holds no copy.
  std::string_view Field(const Column& column) const {
    return column.index < row_.fields.size() ? std::string_view(row_.fields[column.index])
                                             : std::string_view();
  }

  double Number(const Column& column) {
    const std::optional<std::string_view> text = Present(column);
    if (!text) return 0;
    const std::optional<double> value = ParseFieldNumber(*text, options_.decimalSeparator);
    if (!value) {
      Fail(LeftOutKind::kNotANumber,
           "'" + std::string(*text) + "' in " + column.name + " is not a number");
      if (HoldsDecimalComma(*text, options_.decimalSeparator)) {
        decimalComma_ = "line " + std::to_string(row_.line) + ", '" + std::string(*text) + "' in " +
                        column.name;
      }
      return 0;
    }
    return *value;
  }

  double Integer(const Column& column) {
    const std::optional<std::string_view> text = Present(column);
    if (!text) return 0;
    const std::optional<std::int64_t> value = ParseFieldInteger(*text);
    if (!value) {
      Fail(LeftOutKind::kNotAnInteger,
           "'" + std::string(*text) + "' in " + column.name + " is not an integer");
      return 0;
    }
    return static_cast<double>(*value);
  }

  // Leaves the row out when `value` of `column` lies outside -limit…limit.
  void CheckRange(const Column& column, double value, double limit, const char* what) {
    // With a problem already recorded the value may be the 0 that stands for an unread field, so
    // it is not judged. The limit itself passes: 180 is accepted and 180.5 is not. The limit is
    // cast to int for the message, so it has to be a whole number.
    if (problem_ || std::abs(value) <= limit) return;
    const std::string bound = std::to_string(static_cast<int>(limit));
    Fail(LeftOutKind::kOutOfRange, std::string(what) + " " + std::string(Field(column)) + " in " +
                                       column.name + " is outside -" + bound + " to " + bound);
  }

  // Only the first problem is kept, so a row is left out once and counted under one kind. The
  // order in which ImportStations reads the columns therefore decides the reason: with a bad x and
  // a missing height, x is reported.
  void Fail(LeftOutKind kind, const std::string& what) {
    if (!problem_)
      problem_ = LeftOutRow{row_.line, kind, "line " + std::to_string(row_.line) + ": " + what};
  }

  const std::optional<LeftOutRow>& Problem() const { return problem_; }
  // Where the row was left out for a number with a decimal comma under the decimal point; empty
  // otherwise.
  const std::string& DecimalComma() const { return decimalComma_; }

 private:
  // The field when the row is still usable and the field holds a value; nothing otherwise.
  std::optional<std::string_view> Present(const Column& column) {
    if (problem_) return std::nullopt;
    const std::string_view text = Field(column);
    if (WithoutBlanks(text).empty()) {
      Fail(LeftOutKind::kMissingValue, column.name + " is missing");
      return std::nullopt;
    }
    if (const std::string* placeholder = missing_.Match(text)) {
      const std::string_view value = WithoutBlanks(text);
      Fail(LeftOutKind::kMissingValue,
           column.name + " is missing ('" +
               (value == WithoutBlanks(*placeholder)
                    ? *placeholder
                    : std::string(value) + "', the value of the placeholder " + *placeholder) +
               (value == WithoutBlanks(*placeholder) ? "')" : ")"));
      return std::nullopt;
    }
    return text;
  }

  const TableRow& row_;
  const ImportOptions& options_;
  const MissingValues& missing_;
  std::optional<LeftOutRow> problem_;
  std::string decimalComma_;
};

std::string LineText(std::size_t line) { return "line " + std::to_string(line); }

// KindOfCrs and MisfitForMetres, their errors named after `option`.
CrsKind KindOf(const char* option, const std::string& name) {
  try {
    return KindOfCrs(name);
  } catch (const CrsError& error) {
    throw ImportUsageError(std::string(option) + ": " + error.what());
  }
}

std::string MisfitOf(const char* option, const std::string& name) {
  try {
    return MisfitForMetres(name);
  } catch (const CrsError& error) {
    throw ImportUsageError(std::string(option) + ": " + error.what());
  }
}

// Refuses CRSs that cannot give the point file's metres, before any row is read.
void CheckCrsKinds(const ImportOptions& options, const std::string& crsFrom, bool geographic) {
  // Without --crs-from, x and y are metres as they stand: the default CRS is not theirs.
  if (geographic || !options.crsFrom.empty()) {
    const CrsKind from = KindOf("--crs-from", crsFrom);
    if (geographic && from != CrsKind::kGeographic) {
      throw ImportUsageError("--crs-from '" + crsFrom + "' is " + DescribeCrsKind(from) +
                             ", not a geographic CRS, as --lon and --lat need");
    }
    if (!geographic && from != CrsKind::kGeographic && from != CrsKind::kProjected) {
      throw ImportUsageError("--crs-from '" + crsFrom + "' is " + DescribeCrsKind(from) +
                             "; --x and --y need a projected CRS (or a geographic one with "
                             "--crs-to)");
    }
    if (!geographic && from == CrsKind::kGeographic && options.crsTo.empty()) {
      throw ImportUsageError("--crs-from '" + crsFrom +
                             "' is a geographic CRS, so --x and --y would be degrees where the "
                             "point file needs metres; give --crs-to, the projected CRS of the "
                             "point file, or take --lon and --lat with --crs-to utm");
    }
    // Without --crs-to, x and y are copied and --crs-from becomes the point file's CRS.
    const std::string misfit =
        options.crsTo.empty() ? MisfitOf("--crs-from", crsFrom) : std::string();
    if (!misfit.empty()) {
      throw ImportUsageError("--crs-from '" + crsFrom + "' is " + misfit +
                             "; without --crs-to it is the CRS of the point file, whose x and y "
                             "are metres on a map: a projected CRS in metres");
    }
  }
  if (!options.crsTo.empty() && options.crsTo != kUtmCrsTo && options.crsTo != kTmercCrsTo) {
    const CrsKind to = KindOf("--crs-to", options.crsTo);
    if (to != CrsKind::kProjected) {
      throw ImportUsageError("--crs-to '" + options.crsTo + "' is " + DescribeCrsKind(to) +
                             ", not a projected one: the point file needs x and y in metres on a "
                             "map (an EPSG code of a projected CRS, 'utm', 'tmerc' or a PROJ "
                             "string)");
    }
    const std::string misfit = MisfitOf("--crs-to", options.crsTo);
    if (!misfit.empty()) {
      throw ImportUsageError("--crs-to '" + options.crsTo + "' is " + misfit +
                             ": the point file needs x and y in metres on a map (an EPSG code of "
                             "a projected CRS in metres, 'utm' or a PROJ string with +units=m)");
    }
  }
}

// The columns that the command line chooses.
struct ChosenColumns {
  bool geographic = false;  // --lon and --lat rather than --x and --y
  Column a, b;              // x and y, or longitude and latitude
  std::optional<Column> latitude, height, gravity, faa, nte, pom, station, point;
};

ChosenColumns ChooseColumns(const std::vector<std::string>& header, const ImportOptions& options) {
  ChosenColumns c;
  c.geographic = !options.lon.empty();
  c.a = *Choose(header, c.geographic ? "--lon" : "--x", c.geographic ? options.lon : options.x);
  c.b = *Choose(header, c.geographic ? "--lat" : "--y", c.geographic ? options.lat : options.y);
  c.latitude = c.geographic ? std::optional<Column>(c.b) : Choose(header, "--lat", options.lat);
  c.height = Choose(header, "--height", options.height);
  c.gravity = Choose(header, "--gravity", options.gravity);
  c.faa = Choose(header, "--faa", options.faa);
  c.nte = Choose(header, "--nte", options.nte);
  c.pom = Choose(header, "--pom", options.pom);
  c.station = Choose(header, "--station", options.station);
  c.point = Choose(header, "--point", options.point);
  return c;
}

void CheckDecimalSeparator(const Table& table, const ImportOptions& options) {
  if (options.decimalSeparator == ',' && table.delimiter == TableDelimiter::kComma) {
    throw ImportUsageError(
        "--decimal-separator ',' does not go with a comma-separated table: its numbers would be "
        "split into two fields");
  }
}

// A row whose own values could all be read.
struct ReadRow {
  const TableRow* row;
  RowValues values;
};

// Every row's own values, before any transform; the rows that cannot be read go to
// `outcome.leftOut` (with the first decimal comma among them).
std::vector<ReadRow> ReadRows(const Table& table, const ImportOptions& options,
                              const ChosenColumns& c, ImportOutcome& outcome) {
  std::vector<ReadRow> readable;
  readable.reserve(table.rows.size());
  const MissingValues missing(options.missing, options.decimalSeparator);
  for (const TableRow& row : table.rows) {
    if ((readable.size() & 0xFFF) == 0) ThrowIfInterrupted();
    RowReader reader(row, options, missing);
    RowValues values;
    values.a = reader.Number(c.a);
    values.b = reader.Number(c.b);
    if (c.latitude) values.latitude = reader.Number(*c.latitude);
    if (c.height) values.height = reader.Number(*c.height);
    if (c.gravity) values.gravity = reader.Number(*c.gravity);
    if (c.faa) values.faa = reader.Number(*c.faa);
    if (c.nte) values.nte = reader.Number(*c.nte);
    if (c.pom) values.pom = reader.Number(*c.pom);
    if (c.point) values.point = reader.Integer(*c.point);
    if (c.geographic) reader.CheckRange(c.a, values.a, 180, "longitude");
    if (c.latitude) reader.CheckRange(*c.latitude, values.latitude.value_or(0), 90, "latitude");
    if (reader.Problem()) {
      outcome.leftOut.push_back(*reader.Problem());
      if (!reader.DecimalComma().empty() && outcome.decimalCommaRows++ == 0) {
        outcome.firstDecimalComma = reader.DecimalComma();
      }
    } else {
      readable.push_back({&row, values});
    }
  }
  return readable;
}

// The CRS that "--crs-to utm" or "tmerc" makes for the stations of `readable` (at least one),
// recorded in `outcome` for the report; returns its definition for PROJ.
std::string ChooseCrsTo(const std::string& how, const std::vector<ReadRow>& readable,
                        ImportOutcome& outcome) {
  std::vector<double> longitudes, latitudes;
  std::vector<std::size_t> lines;
  longitudes.reserve(readable.size());
  latitudes.reserve(readable.size());
  lines.reserve(readable.size());
  for (const ReadRow& r : readable) {
    longitudes.push_back(r.values.a);
    latitudes.push_back(r.values.b);
    lines.push_back(r.row->line);
  }
  const SurveyCrs chosen = ChooseSurveyCrs(how, longitudes, latitudes, lines);
  outcome.centreLon = chosen.centreLon;
  outcome.centreLat = chosen.centreLat;
  outcome.chosenUtm = chosen.utm;
  if (chosen.utm.empty()) outcome.chosenTmerc = chosen.definition;
  outcome.crsNote = chosen.note;
  return chosen.definition;
}

// The transforms a row goes through: to the point file's CRS (none when x and y stand as they
// are), and to the latitude that the free-air anomaly needs when no column gives it.
struct RowTransforms {
  std::optional<CoordinateTransform> forward;
  std::optional<CoordinateTransform> toLatitude;
};

RowTransforms PrepareTransforms(const ImportOptions& options, const std::string& crsFrom,
                                const ChosenColumns& c, const std::vector<ReadRow>& readable,
                                ImportOutcome& outcome) {
  RowTransforms transforms;
  std::string crsTo = options.crsTo;
  const bool surveyCrs = crsTo == kUtmCrsTo || crsTo == kTmercCrsTo;
  // Without a readable station, the survey has no centre to choose a CRS by, and nothing needs one.
  if (surveyCrs && !readable.empty()) crsTo = ChooseCrsTo(crsTo, readable, outcome);
  if (!crsTo.empty() && !(surveyCrs && readable.empty())) {
    transforms.forward = CoordinateTransform::Between(crsFrom, crsTo);
  }
  if (c.gravity && !c.latitude) transforms.toLatitude = CoordinateTransform::ToGeographic(crsFrom);
  return transforms;
}

// Turns the readable rows into points: transformed, reduced, checked for plausibility and
// numbered by their data row (or --point). The rows that fail go to `outcome.leftOut`.
class PointMaker {
 public:
  PointMaker(const Table& table, const ChosenColumns& columns, const RowTransforms& transforms,
             const ImportOptions& options, ImportOutcome& outcome)
      : table_(table), c_(columns), transforms_(transforms), options_(options), outcome_(outcome) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", kPlausibleFaaMgal);
    faaBound_ = bound;
  }

  void Add(const ReadRow& r) {
    const TableRow& row = *r.row;
    const RowValues& v = r.values;
    ImportedPoint out;
    out.line = row.line;
    out.x = v.a;
    out.y = v.b;
    double phi = v.latitude.value_or(0);
    if (!Position(row, v, out, phi)) return;
    out.faa = c_.gravity ? FreeAirAnomaly(v.gravity, phi, v.height) : v.faa;
    out.nte = c_.nte ? v.nte : BouguerSlab(v.height);
    out.pom = v.pom;
    out.heightM = v.height;
    if (!Plausible(row, out)) return;
    // Without names or numbers of its own, a point is numbered by its data row, so that a point
    // leads back to its row whatever rows before it were left out.
    out.point = c_.point     ? v.point
                : c_.station ? 0
                             : static_cast<double>(r.row - table_.rows.data() + 1);
    if (c_.station) {
      out.station = row.fields.size() > c_.station->index ? row.fields[c_.station->index] : "";
    }
    out.coordinateTexts = {std::string(row.fields[c_.a.index]),
                           std::string(row.fields[c_.b.index])};
    outcome_.points.push_back(std::move(out));
  }

 private:
  // Sets x and y of `out` in the point file's CRS and `phi` from them where no column gives the
  // latitude; false, with the row left out, where PROJ finds no position.
  bool Position(const TableRow& row, const RowValues& v, ImportedPoint& out, double& phi) {
    std::string problem;
    if (transforms_.forward) {
      const std::optional<TransformedPoint> xy = transforms_.forward->Apply(v.a, v.b, problem);
      if (!xy) {
        LeaveOut(row, LeftOutKind::kOutsideProjection,
                 ": outside the projection (" + problem + ")");
        return false;
      }
      out.x = xy->x;
      out.y = xy->y;
    }
    if (transforms_.toLatitude) {
      const std::optional<TransformedPoint> lonLat =
          transforms_.toLatitude->Apply(v.a, v.b, problem);
      if (!lonLat) {
        LeaveOut(row, LeftOutKind::kOutsideProjection,
                 ": no latitude for x and y (" + problem + ")");
        return false;
      }
      phi = lonLat->y;
    }
    return true;
  }

  // False, with the row left out, for reductions that overflowed and, unless --keep-implausible,
  // for a free-air anomaly beyond kPlausibleFaaMgal.
  bool Plausible(const TableRow& row, const ImportedPoint& out) {
    if (!std::isfinite(out.faa) || !std::isfinite(out.nte)) {
      // Values near the largest double can overflow in the reductions; the run could not read
      // the result back.
      LeaveOut(row, LeftOutKind::kNotANumber, ": faa or nte is too large for a number");
      return false;
    }
    if (!(std::abs(out.faa) <= kPlausibleFaaMgal)) {
      if (!options_.keepImplausible) {
        char text[96];
        std::snprintf(text, sizeof text, ": free-air anomaly %.6g mGal, more than %s mGal from 0",
                      out.faa, faaBound_.c_str());
        LeaveOut(row, LeftOutKind::kImplausible, text);
        return false;
      }
      outcome_.keptImplausible.push_back(row.line);
    }
    return true;
  }

  void LeaveOut(const TableRow& row, LeftOutKind kind, const std::string& what) {
    outcome_.leftOut.push_back({row.line, kind, LineText(row.line) + what});
  }

  const Table& table_;
  const ChosenColumns& c_;
  const RowTransforms& transforms_;
  const ImportOptions& options_;
  ImportOutcome& outcome_;
  std::string faaBound_;
};

// With --station and no --point, the points are numbered 1 to N in the table's order.
void NumberInTableOrder(std::vector<ImportedPoint>& points) {
  for (std::size_t i = 0; i < points.size(); ++i) points[i].point = static_cast<double>(i + 1);
}

}  // namespace

// Headings go before numbers: with a column headed "3", the selector 3 means that column and not
// the third one. The whole header is searched even after a match, so that a second match is
// reported rather than ignored.
std::size_t FindColumn(const std::vector<std::string>& header, std::string_view option,
                       std::string_view selector) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (!SameNameIgnoringCase(header[i], selector)) continue;
    if (found) {
      throw ImportUsageError(std::string(option) + ": '" + std::string(selector) +
                             "' is ambiguous: the table has the columns " +
                             ColumnName(header, *found) + " and " + ColumnName(header, i) +
                             ", whose names differ only in case; name the column by its number");
    }
    found = i;
  }
  if (found) return *found;
  const std::optional<std::int64_t> number = ParseStrictInteger(selector);
  // The test for at least 1 comes before the cast to unsigned, which would turn a negative number
  // into a huge one. In a table of 5 columns, 5 gives index 4, while 0 and 6 end in the message
  // below.
  if (number && *number >= 1 && static_cast<std::uint64_t>(*number) <= header.size()) {
    return static_cast<std::size_t>(*number - 1);
  }
  throw ImportUsageError(std::string(option) + ": the table has no column '" +
                         std::string(selector) + "'; its columns are " + HeaderList(header));
}

ImportOutcome ImportStations(const Table& table, const ImportOptions& options) {
  const ChosenColumns columns = ChooseColumns(table.header, options);
  CheckDecimalSeparator(table, options);
  const std::string crsFrom = options.crsFrom.empty() ? kDefaultCrsFrom : options.crsFrom;
  CheckCrsKinds(options, crsFrom, columns.geographic);

  ImportOutcome outcome;
  outcome.rowsRead = table.rows.size();
  outcome.coordinateNames = {table.header[columns.a.index], table.header[columns.b.index]};
  // First every row's own values, so that the survey's centre is known before any transform.
  const std::vector<ReadRow> readable = ReadRows(table, options, columns, outcome);
  const RowTransforms transforms = PrepareTransforms(options, crsFrom, columns, readable, outcome);
  outcome.points.reserve(readable.size());
  PointMaker maker(table, columns, transforms, options, outcome);
  std::size_t made = 0;
  for (const ReadRow& r : readable) {
    if ((made++ & 0xFFF) == 0) ThrowIfInterrupted();
    maker.Add(r);
  }
  GatherRepeats(outcome, options.repeats == RepeatedStations::kMean);
  if (columns.station && !columns.point) NumberInTableOrder(outcome.points);
  // The reasons in the order of the table.
  std::stable_sort(outcome.leftOut.begin(), outcome.leftOut.end(),
                   [](const LeftOutRow& p, const LeftOutRow& q) { return p.line < q.line; });
  return outcome;
}

std::string PointFileText(const ImportOutcome& outcome) {
  std::string text;
  // The 96 bytes a line are an estimate that spares repeated growth; longer lines only make the
  // string grow.
  text.reserve(outcome.points.size() * 96 + kPointFileHeading.size() + 1);
  AppendPointFileHeading(text);
  for (const ImportedPoint& p : outcome.points) AppendPointFileLine(text, p);
  return text;
}

std::string StationMapText(const ImportOutcome& outcome) {
  const auto append = [](std::string& text, std::string_view field) {
    text += kStationMapDelimiter;
    text += CsvField(field, kStationMapDelimiter);
  };
  const auto number = [](double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return std::string(buffer);
  };
  std::string text(kStationMapPointColumn);
  append(text, kStationMapStationColumn);
  for (const std::string& name : outcome.coordinateNames) append(text, name);
  append(text, kStationMapSameXyColumn);
  append(text, kStationMapReadingsColumn);
  for (const std::string& name : outcome.extraColumns) append(text, name);
  text += kStationMapLineEnd;
  for (const ImportedPoint& p : outcome.points) {
    // Point numbers are whole numbers of at most 2^53, which %.17g writes in full.
    text += number(p.point);
    append(text, p.station);
    for (const std::string& coordinate : p.coordinateTexts) append(text, coordinate);
    append(text, p.sameXyAs ? number(outcome.points[*p.sameXyAs].point) : std::string());
    append(text, std::to_string(p.readings));
    for (const std::string& field : p.extraFields) append(text, field);
    text += kStationMapLineEnd;
  }
  return text;
}

// There is no default case, so a compiler can warn when a new kind has no name here. Such a kind
// would be reported as implausible by the last return.
const char* LeftOutKindName(LeftOutKind kind) {
  switch (kind) {
    case LeftOutKind::kMissingValue:
      return "missing value";
    case LeftOutKind::kNotANumber:
      return "not a number";
    case LeftOutKind::kNotAnInteger:
      return "not an integer";
    case LeftOutKind::kOutOfRange:
      return "out of range";
    case LeftOutKind::kOutsideProjection:
      return "outside the projection";
    case LeftOutKind::kMalformed:
      return "malformed";
    case LeftOutKind::kImplausible:
      break;
  }
  return "implausible";
}
