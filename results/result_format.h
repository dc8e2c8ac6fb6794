#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The two formats of results, written down once for their writers and their reader.

// The fixed-width result file: one column per value, each written right-aligned in its width and
// separated from the one before by a blank; the header line puts each label over its column.
struct ResultColumn {
  std::string_view label;
  std::size_t width;
};

inline constexpr std::array<ResultColumn, 15> kResultColumns = {{
    {"x[m]", 12},
    {"y[m]", 12},
    {"point", 10},
    {"nte[mGal]", 10},
    {"faa[mGal]", 10},
    {"pom", 10},
    {"p_nte", 10},
    {"p_faa", 10},
    {"p_pom", 10},
    {"P_nte", 10},
    {"P_faa", 10},
    {"P_pom", 10},
    {"d", 10},
    {"n", 10},
    {"N", 10},
}};

// The header line's characters without its line end: 168 of them.
inline constexpr std::size_t kResultHeaderWidth = [] {
  std::size_t width = kResultColumns.size() - 1;
  for (const ResultColumn& column : kResultColumns) width += column.width;
  return width;
}();
static_assert(kResultHeaderWidth == 168);

// The header line, CR LF included.
inline constexpr std::array<char, kResultHeaderWidth + 2> kResultHeaderLine = [] {
  std::array<char, kResultHeaderWidth + 2> line{};
  std::size_t at = 0;
  for (const ResultColumn& column : kResultColumns) {
    if (at != 0) line[at++] = ' ';
    for (std::size_t i = column.label.size(); i < column.width; ++i) line[at++] = ' ';
    for (const char c : column.label) line[at++] = c;
  }
  line[at++] = '\r';
  line[at++] = '\n';
  return line;
}();

// The companion's CSV: its columns in order, named in the header row, the disk's means and count
// disk_..., the ring's ring_... (the result file's p_..., n and P_..., N), so that no two names
// differ only in case, which GIS programs and GeoPackages do not tell apart. Files written before
// the status column have the others alone. With a station map the column kResultCsvStationColumn
// follows point.
inline constexpr std::array<std::string_view, 18> kResultCsvColumns = {
    "point",    "x",        "y",        "nte",      "faa",      "pom",
    "disk_nte", "disk_faa", "disk_pom", "ring_nte", "ring_faa", "ring_pom",
    "d",        "disk_n",   "ring_n",   "passed",   "se_d",     "status"};
// The names of the same columns in CSVs written before, which the readers still take.
inline constexpr std::array<std::string_view, 18> kResultCsvColumnsFormerNames = {
    "point", "x",     "y",     "nte", "faa", "pom", "p_nte",  "p_faa", "p_pom",
    "P_nte", "P_faa", "P_pom", "d",   "n",   "N",   "passed", "se_d",  "status"};
inline constexpr std::string_view kResultCsvStationColumn = "station";

// With a density field (the companion's --field-radius) these columns follow status (see
// results/field_columns.h), field_note always the last; files written before it have the others.
inline constexpr std::array<std::string_view, 6> kResultCsvFieldColumns = {
    "rho_field",         "rho_field_se",  "rho_field_n",
    "bouguer_reference", "bouguer_field", "field_note"};

// The status of a row: the point passed its minimum, did not, or its estimate raised an
// arithmetic error in a run that skipped such points.
inline constexpr std::string_view kStatusOk = "ok";
inline constexpr std::string_view kStatusBelowMinimum = "below_minimum";
inline constexpr std::string_view kStatusUndefined = "undefined";

// The CSV's header row without its line end.
inline constexpr std::size_t kResultCsvHeaderSize = [] {
  std::size_t size = kResultCsvColumns.size() - 1;
  for (const std::string_view name : kResultCsvColumns) size += name.size();
  return size;
}();

inline constexpr std::array<char, kResultCsvHeaderSize> kResultCsvHeaderChars = [] {
  std::array<char, kResultCsvHeaderSize> row{};
  std::size_t at = 0;
  for (const std::string_view name : kResultCsvColumns) {
    if (at != 0) row[at++] = ',';
    for (const char c : name) row[at++] = c;
  }
  return row;
}();

inline constexpr std::string_view kResultCsvHeader(kResultCsvHeaderChars.data(),
                                                   kResultCsvHeaderChars.size());
