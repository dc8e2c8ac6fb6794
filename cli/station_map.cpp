#include "cli/station_map.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/csv.h"
#include "tables/station_map_format.h"
#include "tables/strict_number.h"

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string Trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// A name with its line ends (CR LF, LF or CR) turned into spaces, so that every row of the
// results' CSV stays on one line for the readers that go by lines.
std::string OnOneLine(std::string name) {
  std::string single;
  single.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\r' && i + 1 < name.size() && name[i + 1] == '\n') continue;
    single += name[i] == '\r' || name[i] == '\n' ? ' ' : name[i];
  }
  return single;
}

}  // namespace

const std::string* StationMap::Find(double point) const {
  // Doubles from -2^63 up to but not including 2^63 convert to an int64_t.
  if (!(point >= -9223372036854775808.0 && point < 9223372036854775808.0)) return nullptr;
  if (std::trunc(point) != point) return nullptr;
  const auto found = names_.find(static_cast<std::int64_t>(point));
  return found == names_.end() ? nullptr : &found->second;
}

StationMap ReadStationMapText(const std::string& text, const std::string& path) {
  // Fields as RFC 4180 has them: a station's name keeps its blanks, as the importer wrote it.
  CsvReader records(text, kStationMapDelimiter, false);
  CsvRecord record;
  // Every record, the malformed ones and an unclosed quote included, ends the reading with the
  // file and the line named: a map that is not as written names the wrong stations.
  const auto next = [&]() {
    bool more = false;
    try {
      more = records.Next(record);
    } catch (const CsvError& error) {
      throw StationMapError(path + ", " + error.what());
    }
    if (more && !record.malformed.empty()) {
      throw StationMapError(path + ", line " + std::to_string(record.line) + ": " +
                            record.malformed);
    }
    return more;
  };
  if (!next()) throw StationMapError(path + ": empty, not a station map");
  std::optional<std::size_t> pointColumn;
  std::optional<std::size_t> stationColumn;
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    const std::string name = Trimmed(record.fields[i]);
    if (!pointColumn && SameIgnoringCase(name, kStationMapPointColumn)) pointColumn = i;
    if (!stationColumn && SameIgnoringCase(name, kStationMapStationColumn)) stationColumn = i;
  }
  for (const auto& [column, name] : {std::pair{pointColumn, kStationMapPointColumn},
                                     {stationColumn, kStationMapStationColumn}}) {
    if (!column) {
      throw StationMapError(path + ": no column '" + std::string(name) +
                            "' in the header row of the station map");
    }
  }

  const std::size_t columns = record.fields.size();
  StationMap map;
  std::unordered_map<std::int64_t, std::size_t> lineOf;
  while (next()) {
    // A line of blanks (at the end, say) is no record.
    if (record.fields.size() == 1 && Trimmed(record.fields[0]).empty()) continue;
    const std::string where = path + ", line " + std::to_string(record.line) + ": ";
    // A field too many or too few puts another column's text under point or station.
    if (record.fields.size() != columns) {
      throw StationMapError(where + std::to_string(record.fields.size()) +
                            " fields where the header has " + std::to_string(columns));
    }
    const std::string& pointText = record.fields[*pointColumn];
    const std::optional<std::int64_t> point = ParseFieldInteger(pointText);
    if (!point) throw StationMapError(where + "point '" + pointText + "' is not an integer");
    const auto [earlier, added] = lineOf.emplace(*point, record.line);
    if (!added) {
      throw StationMapError(where + "point " + std::to_string(*point) +
                            " comes twice (first on line " + std::to_string(earlier->second) + ")");
    }
    map.Add(*point, OnOneLine(std::move(record.fields[*stationColumn])));
  }
  return map;
}

StationMap ReadStationMap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw StationMapError("Error by opening file " + path + ": " + std::strerror(errno));
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    throw StationMapError("Error by reading file " + path + ": " + std::strerror(errno));
  }
  return ReadStationMapText(bytes.str(), path);
}
