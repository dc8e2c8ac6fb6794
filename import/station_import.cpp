#include "import/station_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "import/coordinate_transform.h"
#include "import/gravity.h"
#include "points/parse_locale_number.h"

namespace {

// The largest integer up to which every integer is a double of its own.
constexpr std::int64_t kLargestExactInteger = std::int64_t{1} << 53;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
           return AsciiLower(p) == AsciiLower(q);
         });
}

std::string HeaderList(const std::vector<std::string>& header) {
  std::string list;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(i + 1) + " '" + header[i] + "'";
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
  explicit RowReader(const TableRow& row) : row_(row) {}

  std::string_view Field(const Column& column) const {
    return column.index < row_.fields.size() ? std::string_view(row_.fields[column.index])
                                             : std::string_view();
  }

  double Number(const Column& column) {
    if (problem_) return 0;
    const std::string_view text = Field(column);
    if (text.empty()) {
      Fail(LeftOutKind::kMissingValue, column.name + " is missing");
      return 0;
    }
    const std::optional<double> value = ParseLocaleNumber(text, '.');
    if (!value) {
      Fail(LeftOutKind::kNotANumber,
           "'" + std::string(text) + "' in " + column.name + " is not a number");
      return 0;
    }
    return *value;
  }

  // An integer that a double holds exactly: an optional sign and decimal digits.
  double Integer(const Column& column) {
    if (problem_) return 0;
    const std::string_view text = Field(column);
    if (text.empty()) {
      Fail(LeftOutKind::kMissingValue, column.name + " is missing");
      return 0;
    }
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.starts_with('+') ||
        value > kLargestExactInteger || value < -kLargestExactInteger) {
      Fail(LeftOutKind::kNotAnInteger,
           "'" + std::string(text) + "' in " + column.name + " is not an integer");
      return 0;
    }
    return static_cast<double>(value);
  }

  void Fail(LeftOutKind kind, const std::string& what) {
    if (!problem_)
      problem_ = LeftOutRow{row_.line, kind, "line " + std::to_string(row_.line) + ": " + what};
  }

  const std::optional<LeftOutRow>& Problem() const { return problem_; }

 private:
  const TableRow& row_;
  std::optional<LeftOutRow> problem_;
};

struct XyHash {
  std::size_t operator()(const std::pair<double, double>& xy) const noexcept {
    const std::size_t h = std::hash<double>{}(xy.first);
    return h ^ (std::hash<double>{}(xy.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

template <typename Number>
void AppendNumber(std::string& text, Number value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) throw std::logic_error("a number does not fit its text");
  text.append(buffer, end);
}

}  // namespace

std::size_t FindColumn(const std::vector<std::string>& header, std::string_view option,
                       std::string_view selector) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (SameNameIgnoringCase(header[i], selector)) return i;
  }
  std::size_t number = 0;
  const auto [end, error] =
      std::from_chars(selector.data(), selector.data() + selector.size(), number);
  if (error == std::errc() && end == selector.data() + selector.size() && number >= 1 &&
      number <= header.size()) {
    return number - 1;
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

  const std::string crsFrom = options.crsFrom.empty() ? kDefaultCrsFrom : options.crsFrom;
  if (geographic && !IsGeographicCrs(crsFrom)) {
    throw ImportUsageError("--crs-from '" + crsFrom +
                           "' is not a geographic CRS, as --lon and --lat need");
  }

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
  for (const TableRow& row : table.rows) {
    RowReader reader(row);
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
    if (latitude && !reader.Problem() && !(std::abs(*values.latitude) <= 90.0)) {
      reader.Fail(LeftOutKind::kOutsideProjection,
                  "latitude " + std::string(reader.Field(*latitude)) + " in " + latitude->name +
                      " is outside -90 to 90");
    }
    if (reader.Problem()) {
      outcome.leftOut.push_back(*reader.Problem());
    } else {
      pending.push_back({&row, values});
    }
  }

  std::string crsTo = options.crsTo;
  if (crsTo == kUtmCrsTo && !pending.empty()) {
    const auto [minLon, maxLon] = std::minmax_element(
        pending.begin(), pending.end(),
        [](const Pending& p, const Pending& q) { return p.values.a < q.values.a; });
    const auto [minLat, maxLat] = std::minmax_element(
        pending.begin(), pending.end(),
        [](const Pending& p, const Pending& q) { return p.values.b < q.values.b; });
    outcome.centreLon = (minLon->values.a + maxLon->values.a) / 2;
    outcome.centreLat = (minLat->values.b + maxLat->values.b) / 2;
    crsTo = outcome.chosenUtm = UtmCrsFor(outcome.centreLon, outcome.centreLat);
  }
  std::optional<CoordinateTransform> forward;
  if (!crsTo.empty() && crsTo != kUtmCrsTo) forward = CoordinateTransform::Between(crsFrom, crsTo);
  std::optional<CoordinateTransform> toLatitude;
  if (gravity && !latitude) toLatitude = CoordinateTransform::ToGeographic(crsFrom);

  std::unordered_set<std::pair<double, double>, XyHash> seen;
  seen.reserve(pending.size());
  outcome.points.reserve(pending.size());
  for (const Pending& p : pending) {
    const TableRow& row = *p.row;
    const RowValues& v = p.values;
    ImportedPoint out;
    out.x = v.a;
    out.y = v.b;
    std::string problem;
    if (forward) {
      const std::optional<TransformedPoint> xy = forward->Apply(v.a, v.b, problem);
      if (!xy) {
        outcome.leftOut.push_back(
            {row.line, LeftOutKind::kOutsideProjection,
             "line " + std::to_string(row.line) + ": outside the projection (" + problem + ")"});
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
             "line " + std::to_string(row.line) + ": no latitude for x and y (" + problem + ")"});
        continue;
      }
      phi = lonLat->y;
    }
    out.faa = gravity ? FreeAirAnomaly(v.gravity, phi, v.height) : v.faa;
    out.nte = nte ? v.nte : BouguerSlab(v.height);
    out.pom = v.pom;
    if (!std::isfinite(out.faa) || !std::isfinite(out.nte)) {
      // Values near the largest double can overflow in the reductions; the run could not read
      // the result back.
      outcome.leftOut.push_back(
          {row.line, LeftOutKind::kNotANumber,
           "line " + std::to_string(row.line) + ": faa or nte is too large for a number"});
      continue;
    }
    out.point = point ? v.point : static_cast<double>(outcome.points.size() + 1);
    if (station) out.station = row.fields.size() > station->index ? row.fields[station->index] : "";
    out.coordinateTexts = {std::string(row.fields[a.index]), std::string(row.fields[b.index])};
    // -0 and 0 are one coordinate to the point store.
    if (!seen.insert({out.x + 0.0, out.y + 0.0}).second) ++outcome.sharedXy;
    outcome.points.push_back(std::move(out));
  }
  // The reasons in the order of the table.
  std::stable_sort(outcome.leftOut.begin(), outcome.leftOut.end(),
                   [](const LeftOutRow& p, const LeftOutRow& q) { return p.line < q.line; });
  return outcome;
}

std::string PointFileText(const ImportOutcome& outcome) {
  std::string text = "x y point nte faa pom\n";
  text.reserve(outcome.points.size() * 96 + text.size());
  for (const ImportedPoint& p : outcome.points) {
    AppendNumber(text, p.x);
    for (const double value : {p.y, p.point, p.nte, p.faa, p.pom}) {
      text.push_back(' ');
      AppendNumber(text, value);
    }
    text.push_back('\n');
  }
  return text;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string StationMapText(const ImportOutcome& outcome) {
  std::string text = "point,station";
  for (const std::string& name : outcome.coordinateNames) text += "," + CsvField(name);
  text += "\r\n";
  for (const ImportedPoint& p : outcome.points) {
    AppendNumber(text, p.point);
    text += "," + CsvField(p.station);
    for (const std::string& coordinate : p.coordinateTexts) text += "," + CsvField(coordinate);
    text += "\r\n";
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
    case LeftOutKind::kOutsideProjection:
      break;
  }
  return "outside the projection";
}
