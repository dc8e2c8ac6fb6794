#pragma once

#include <string>
#include <string_view>

// How a column of the companion's CSV (results/result_format.h) becomes a field of a GIS layer.
// The rules go by the column's name, so that columns the CSV gains later become fields without a
// list kept here.

enum class GisFieldKind { kInteger, kReal, kText };

// Integers: the counts n and N, passed (1 or 0, a boolean field) and every count named "..._n"
// (rho_field_n). Text: station, status and field_note. Every other column is a real.
GisFieldKind CsvColumnKind(std::string_view column);

// The field's name in a GeoPackage, whose column names ignore case: the disk's p_ becomes disk_
// and the ring's P_ becomes ring_ (p_nte -> disk_nte, P_nte -> ring_nte), and the counts n and N
// become disk_n and ring_n; every other name stays.
std::string GpkgFieldName(std::string_view column);
