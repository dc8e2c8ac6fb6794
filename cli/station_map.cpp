#include "cli/station_map.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// One record of the CSV and the line it starts on.
struct CsvRecord {
  std::vector<std::string> fields;
  std::size_t line = 0;
};

// Reads the CSV records of `text` one at a time: comma-separated fields, a field quoted with
// double quotes holding anything (a doubled quote for one quote, line ends too), records ended by
// LF or CR LF.
class CsvRecords {
 public:
  CsvRecords(std::string_view text, const std::string& path) : text_(text), path_(path) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  }

  bool Next(CsvRecord& record) {
    if (at_ >= text_.size()) return false;
    record.fields.clear();
    record.line = line_;
    std::string field;
    while (true) {
      if (at_ < text_.size() && text_[at_] == '"' && field.empty()) {
        const std::size_t startLine = line_;
        ++at_;
        while (true) {
          if (at_ >= text_.size()) {
            throw StationMapError(path_ + ", line " + std::to_string(startLine) +
                                  ": a quoted field is not closed");
          }
          const char c = text_[at_++];
          if (c == '"') {
            if (at_ < text_.size() && text_[at_] == '"') {
              field += '"';
              ++at_;
              continue;
            }
            break;
          }
          if (c == '\n') ++line_;
          field += c;
        }
      }
      // Unquoted text, or what follows a closing quote, up to the next comma or line end.
      while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n') field += text_[at_++];
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        record.fields.push_back(std::move(field));
        field.clear();
        continue;
      }
      // The end of the record: drop the CR of a CR LF.
      if (!field.empty() && field.back() == '\r') field.pop_back();
      record.fields.push_back(std::move(field));
      if (at_ < text_.size()) {
        ++at_;
        ++line_;
      }
      return true;
    }
  }

 private:
  std::string_view text_;
  const std::string& path_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
};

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

// A whole number: an optional sign and decimal digits, blanks around them allowed.
std::optional<std::int64_t> ParseWhole(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  std::string_view digits = trimmed;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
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
  CsvRecords records(text, path);
  CsvRecord record;
  if (!records.Next(record)) throw StationMapError(path + ": empty, not a station map");
  std::optional<std::size_t> pointColumn;
  std::optional<std::size_t> stationColumn;
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    const std::string name = Trimmed(record.fields[i]);
    if (!pointColumn && SameIgnoringCase(name, "point")) pointColumn = i;
    if (!stationColumn && SameIgnoringCase(name, "station")) stationColumn = i;
  }
  for (const auto& [column, name] : {std::pair{pointColumn, "point"}, {stationColumn, "station"}}) {
    if (!column) {
      throw StationMapError(path + ": no column '" + name +
                            "' in the header row of the station map");
    }
  }

  StationMap map;
  std::unordered_map<std::int64_t, std::size_t> lineOf;
  while (records.Next(record)) {
    // A blank line (at the end, say) is no record.
    if (record.fields.size() == 1 && Trimmed(record.fields[0]).empty()) continue;
    const std::string where = path + ", line " + std::to_string(record.line) + ": ";
    if (record.fields.size() <= std::max(*pointColumn, *stationColumn)) {
      throw StationMapError(where + "only " + std::to_string(record.fields.size()) +
                            " fields, no point or station");
    }
    const std::string& pointText = record.fields[*pointColumn];
    const std::optional<std::int64_t> point = ParseWhole(pointText);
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
