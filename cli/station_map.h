#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

// The station map that tovrel-density-import writes beside a point file, laid out in
// tables/station_map_format.h: a CSV (tables/csv.h: RFC 4180, comma, records ended by LF, CR LF
// or CR, a header row) with at least the columns point and station, in any order and any case;
// other columns are ignored, but every row has as many fields as the header. point is a whole
// number as tables/strict_number.h reads a field (an optional sign and digits, at most 2^53, with
// nothing but blanks around them), station the station's own name, which may
// hold any text; a line end inside a quoted name becomes a space, so that the CSV of results
// keeps one row per line.
class StationMap {
 public:
  // The station's name for a point number; nullptr when the map has none (or the number is not
  // whole).
  const std::string* Find(double point) const;
  std::size_t Size() const { return names_.size(); }

  void Add(std::int64_t point, std::string name) { names_.emplace(point, std::move(name)); }
  bool Has(std::int64_t point) const { return names_.count(point) != 0; }

 private:
  std::unordered_map<std::int64_t, std::string> names_;
};

// The map is unreadable or not a station map; what() says why, naming the file and the line.
class StationMapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the map at `path`. Throws StationMapError: the file cannot be read, the header lacks
// point or station, a row has more or fewer fields than the header ("line 3: 7 fields where the
// header has 6"), an unclosed quote or is malformed (text after a closing quote, a quote inside an
// unquoted field), a point is not an integer, or a point number comes twice.
StationMap ReadStationMap(const std::string& path);
// The same for the bytes of a map; `path` names it in the errors.
StationMap ReadStationMapText(const std::string& text, const std::string& path);
