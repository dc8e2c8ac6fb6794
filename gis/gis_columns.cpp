/*
 * Picks a field's type and GeoPackage name from the column's name alone, matching case exactly.
 */
#include "gis/gis_columns.h"

GisFieldKind CsvColumnKind(std::string_view column) {
  // The suffix also catches disk_n and ring_n.
  if (column == "n" || column == "N" || column == "passed" || column.ends_with("_n")) {
    return GisFieldKind::kInteger;
  }
  if (column == "station" || column == "status" || column == "field_note") {
    return GisFieldKind::kText;
  }
  return GisFieldKind::kReal;
}

std::string GpkgFieldName(std::string_view column) {
  // Only case tells n from N, so unrenamed they would collide.
  if (column == "n") return "disk_n";
  if (column == "N") return "ring_n";
  if (column.starts_with("p_")) return "disk_" + std::string(column.substr(2));
  if (column.starts_with("P_")) return "ring_" + std::string(column.substr(2));
  return std::string(column);
}
