#pragma once

#include <string>
#include <string_view>

// How a column of the companion's CSV (results/result_format.h) becomes a field of a GIS layer.
// The rules go by the column's name, so that columns the CSV gains later become fields without a
// list kept here.

enum class GisFieldKind { kInteger, kInteger64, kReal, kText };

// The field's kind, by the CSV's column types (results/csv_types.h): the counts and passed
// integers, point a 64-bit integer when `wholePoints` (every point number a whole one) and a real
// otherwise, station, status and field_note text, every other column a real.
GisFieldKind CsvColumnKind(std::string_view column, bool wholePoints = false);

// The field's name in a GeoPackage, whose column names ignore case: the CSV's name, or for a CSV
// written with the former names the one of now (p_nte -> disk_nte, P_nte -> ring_nte, n -> disk_n,
// N -> ring_n).
std::string GpkgFieldName(std::string_view column);
