#include "import/station_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "files/interrupt.h"
#include "import/coordinate_transform.h"
#include "import/gravity.h"
#include "import/import_hints.h"
#include "import/survey_projection.h"
#include "points/point_file_format.h"
#include "tables/csv.h"
#include "tables/station_map_format.h"
#include "tables/strict_number.h"

namespace {

// How many of the table's columns a message names before it says how many more there are.
constexpr std::size_t kListedColumns = 12;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
           return AsciiLower(p) == AsciiLower(q);
         });
}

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

std::optional<Column> Choose(const std::vector<std::string>& header, std::string_view option,
                             const std::string& selector) {
  if (selector.empty()) return std::nullopt;
  const std::size_t index = FindColumn(header, option, selector);
  return Column{index,
                header[index].empty() ? "column " + std::to_string(index + 1) : header[index]};
}

// The station's values read from its row, before any transform.
struct RowValues {
  double a = 0, b = 0;  // x and y, or longitude and latitude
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
        decimalComma_ = "line " + std::to_string(row_.line) + ", '" + std::string(*text) +
                        "' in " + column.name;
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
    if (problem_ || std::abs(value) <= limit) return;
    const std::string bound = std::to_string(static_cast<int>(limit));
    Fail(LeftOutKind::kOutOfRange, std::string(what) + " " + std::string(Field(column)) + " in " +
                                       column.name + " is outside -" + bound + " to " + bound);
  }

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

struct XyHash {
  std::size_t operator()(const std::pair<double, double>& xy) const noexcept {
    const std::size_t h = std::hash<double>{}(xy.first);
    return h ^ (std::hash<double>{}(xy.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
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

// Gathers the points that share x and y into groups; with `mean`, each group becomes its first
// point with the mean nte, faa and pom of all.
void GatherRepeats(ImportOutcome& outcome, bool mean) {
  std::unordered_map<std::pair<double, double>, std::size_t, XyHash> firstOf;
  firstOf.reserve(outcome.points.size());
  std::vector<std::vector<std::size_t>> members;  // per group, the indexes of its points
  std::vector<std::size_t> groupOf(outcome.points.size(), SIZE_MAX);
  std::unordered_map<std::size_t, std::size_t> groupOfFirst;
  for (std::size_t i = 0; i < outcome.points.size(); ++i) {
    ImportedPoint& p = outcome.points[i];
    // -0 and 0 are one coordinate to the point store.
    const auto [found, added] = firstOf.emplace(std::pair{p.x + 0.0, p.y + 0.0}, i);
    if (added) continue;
    const std::size_t first = found->second;
    auto [group, newGroup] = groupOfFirst.emplace(first, members.size());
    if (newGroup) members.push_back({first});
    members[group->second].push_back(i);
    p.sameXyAs = first;
    ++outcome.sharedXy;
  }
  for (const std::vector<std::size_t>& indexes : members) {
    RepeatGroup group;
    group.x = outcome.points[indexes[0]].x;
    group.y = outcome.points[indexes[0]].y;
    double low = outcome.points[indexes[0]].faa;
    double high = low;
    for (const std::size_t i : indexes) {
      group.lines.push_back(outcome.points[i].line);
      low = std::min(low, outcome.points[i].faa);
      high = std::max(high, outcome.points[i].faa);
    }
    group.faaSpreadMgal = high - low;
    outcome.repeats.push_back(std::move(group));
  }
  if (!mean || members.empty()) return;

  std::vector<bool> dropped(outcome.points.size(), false);
  for (const std::vector<std::size_t>& indexes : members) {
    ImportedPoint& first = outcome.points[indexes[0]];
    double nte = 0, faa = 0, pom = 0, height = 0;
    for (const std::size_t i : indexes) {
      height += outcome.points[i].heightM;
      nte += outcome.points[i].nte;
      faa += outcome.points[i].faa;
      pom += outcome.points[i].pom;
      if (i != indexes[0]) dropped[i] = true;
    }
    const double n = static_cast<double>(indexes.size());
    first.nte = nte / n;
    first.faa = faa / n;
    first.pom = pom / n;
    first.heightM = height / n;
    first.readings = indexes.size();
  }
  std::vector<ImportedPoint> kept;
  kept.reserve(outcome.points.size() - outcome.sharedXy);
  for (std::size_t i = 0; i < outcome.points.size(); ++i) {
    if (dropped[i]) continue;
    kept.push_back(std::move(outcome.points[i]));
    kept.back().sameXyAs.reset();
  }
  outcome.points = std::move(kept);
}

}  // namespace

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
  if (number && *number >= 1 && static_cast<std::uint64_t>(*number) <= header.size()) {
    return static_cast<std::size_t>(*number - 1);
  }
  throw ImportUsageError(std::string(option) + ": the table has no column '" +
                         std::string(selector) + "'; its columns are " + HeaderList(header));
}

ImportOutcome ImportStations(const Table& table, const ImportOptions& options) {
  const std::vector<std::string>& header = table.header;
  const bool geographic = !options.lon.empty();
  const Column a =
      *Choose(header, geographic ? "--lon" : "--x", geographic ? options.lon : options.x);
  const Column b =
      *Choose(header, geographic ? "--lat" : "--y", geographic ? options.lat : options.y);
  const std::optional<Column> latitude =
      geographic ? std::optional<Column>(b) : Choose(header, "--lat", options.lat);
  const std::optional<Column> height = Choose(header, "--height", options.height);
  const std::optional<Column> gravity = Choose(header, "--gravity", options.gravity);
  const std::optional<Column> faa = Choose(header, "--faa", options.faa);
  const std::optional<Column> nte = Choose(header, "--nte", options.nte);
  const std::optional<Column> pom = Choose(header, "--pom", options.pom);
  const std::optional<Column> station = Choose(header, "--station", options.station);
  const std::optional<Column> point = Choose(header, "--point", options.point);

  if (options.decimalSeparator == ',' && table.delimiter == TableDelimiter::kComma) {
    throw ImportUsageError(
        "--decimal-separator ',' does not go with a comma-separated table: its numbers would be "
        "split into two fields");
  }
  const std::string crsFrom = options.crsFrom.empty() ? kDefaultCrsFrom : options.crsFrom;
  CheckCrsKinds(options, crsFrom, geographic);

  ImportOutcome outcome;
  outcome.rowsRead = table.rows.size();
  outcome.coordinateNames = {header[a.index], header[b.index]};

  // First every row's own values, so that the survey's centre is known before any transform.
  struct Pending {
    const TableRow* row;
    RowValues values;
  };
  std::vector<Pending> pending;
  pending.reserve(table.rows.size());
  const MissingValues missing(options.missing, options.decimalSeparator);
  for (const TableRow& row : table.rows) {
    if ((pending.size() & 0xFFF) == 0) ThrowIfInterrupted();
    RowReader reader(row, options, missing);
    RowValues values;
    values.a = reader.Number(a);
    values.b = reader.Number(b);
    if (latitude) values.latitude = reader.Number(*latitude);
    if (height) values.height = reader.Number(*height);
    if (gravity) values.gravity = reader.Number(*gravity);
    if (faa) values.faa = reader.Number(*faa);
    if (nte) values.nte = reader.Number(*nte);
    if (pom) values.pom = reader.Number(*pom);
    if (point) values.point = reader.Integer(*point);
    if (geographic) reader.CheckRange(a, values.a, 180, "longitude");
    if (latitude) reader.CheckRange(*latitude, values.latitude.value_or(0), 90, "latitude");
    if (reader.Problem()) {
      outcome.leftOut.push_back(*reader.Problem());
      if (!reader.DecimalComma().empty() && outcome.decimalCommaRows++ == 0) {
        outcome.firstDecimalComma = reader.DecimalComma();
      }
    } else {
      pending.push_back({&row, values});
    }
  }

  std::string crsTo = options.crsTo;
  const bool surveyCrs = crsTo == kUtmCrsTo || crsTo == kTmercCrsTo;
  if (surveyCrs && !pending.empty()) {
    std::vector<double> longitudes, latitudes;
    std::vector<std::size_t> lines;
    longitudes.reserve(pending.size());
    latitudes.reserve(pending.size());
    lines.reserve(pending.size());
    for (const Pending& p : pending) {
      longitudes.push_back(p.values.a);
      latitudes.push_back(p.values.b);
      lines.push_back(p.row->line);
    }
    const SurveyCrs chosen = ChooseSurveyCrs(crsTo, longitudes, latitudes, lines);
    outcome.centreLon = chosen.centreLon;
    outcome.centreLat = chosen.centreLat;
    outcome.chosenUtm = chosen.utm;
    if (chosen.utm.empty()) outcome.chosenTmerc = chosen.definition;
    outcome.crsNote = chosen.note;
    crsTo = chosen.definition;
  }
  std::optional<CoordinateTransform> forward;
  if (!crsTo.empty() && !(surveyCrs && pending.empty())) {
    forward = CoordinateTransform::Between(crsFrom, crsTo);
  }
  std::optional<CoordinateTransform> toLatitude;
  if (gravity && !latitude) toLatitude = CoordinateTransform::ToGeographic(crsFrom);

  char bound[32];
  std::snprintf(bound, sizeof bound, "%g", kPlausibleFaaMgal);
  outcome.points.reserve(pending.size());
  std::size_t transformed = 0;
  for (const Pending& p : pending) {
    if ((transformed++ & 0xFFF) == 0) ThrowIfInterrupted();
    const TableRow& row = *p.row;
    const RowValues& v = p.values;
    ImportedPoint out;
    out.line = row.line;
    out.x = v.a;
    out.y = v.b;
    std::string problem;
    if (forward) {
      const std::optional<TransformedPoint> xy = forward->Apply(v.a, v.b, problem);
      if (!xy) {
        outcome.leftOut.push_back(
            {row.line, LeftOutKind::kOutsideProjection,
             LineText(row.line) + ": outside the projection (" + problem + ")"});
        continue;
      }
      out.x = xy->x;
      out.y = xy->y;
    }
    double phi = v.latitude.value_or(0);
    if (toLatitude) {
      const std::optional<TransformedPoint> lonLat = toLatitude->Apply(v.a, v.b, problem);
      if (!lonLat) {
        outcome.leftOut.push_back(
            {row.line, LeftOutKind::kOutsideProjection,
             LineText(row.line) + ": no latitude for x and y (" + problem + ")"});
        continue;
      }
      phi = lonLat->y;
    }
    out.faa = gravity ? FreeAirAnomaly(v.gravity, phi, v.height) : v.faa;
    out.nte = nte ? v.nte : BouguerSlab(v.height);
    out.pom = v.pom;
    out.heightM = v.height;
    if (!std::isfinite(out.faa) || !std::isfinite(out.nte)) {
      // Values near the largest double can overflow in the reductions; the run could not read
      // the result back.
      outcome.leftOut.push_back({row.line, LeftOutKind::kNotANumber,
                                 LineText(row.line) + ": faa or nte is too large for a number"});
      continue;
    }
    if (!(std::abs(out.faa) <= kPlausibleFaaMgal)) {
      if (!options.keepImplausible) {
        char text[96];
        std::snprintf(text, sizeof text, ": free-air anomaly %.6g mGal, more than %s mGal from 0",
                      out.faa, bound);
        outcome.leftOut.push_back({row.line, LeftOutKind::kImplausible, LineText(row.line) + text});
        continue;
      }
      outcome.keptImplausible.push_back(row.line);
    }
    // Without names or numbers of its own, a point is numbered by its data row, so that a point
    // leads back to its row whatever rows before it were left out.
    out.point = point     ? v.point
                : station ? 0
                          : static_cast<double>(p.row - table.rows.data() + 1);
    if (station) out.station = row.fields.size() > station->index ? row.fields[station->index] : "";
    out.coordinateTexts = {std::string(row.fields[a.index]), std::string(row.fields[b.index])};
    outcome.points.push_back(std::move(out));
  }
  GatherRepeats(outcome, options.repeats == RepeatedStations::kMean);
  if (station && !point) {
    for (std::size_t i = 0; i < outcome.points.size(); ++i) {
      outcome.points[i].point = static_cast<double>(i + 1);
    }
  }
  // The reasons in the order of the table.
  std::stable_sort(outcome.leftOut.begin(), outcome.leftOut.end(),
                   [](const LeftOutRow& p, const LeftOutRow& q) { return p.line < q.line; });
  return outcome;
}

std::string PointFileText(const ImportOutcome& outcome) {
  std::string text;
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
