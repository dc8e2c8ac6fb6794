#include "gis/gis_columns.h"

#include "results/csv_types.h"

GisFieldKind CsvColumnKind(std::string_view column, bool wholePoints) {
  const std::string_view type = CsvColumnType(column, wholePoints);
  if (type == "Integer64") return GisFieldKind::kInteger64;
  if (type.starts_with("Integer")) return GisFieldKind::kInteger;
  if (type == "String") return GisFieldKind::kText;
  return GisFieldKind::kReal;
}

std::string GpkgFieldName(std::string_view column) {
  if (column == "n") return "disk_n";
  if (column == "N") return "ring_n";
  if (column.starts_with("p_")) return "disk_" + std::string(column.substr(2));
  if (column.starts_with("P_")) return "ring_" + std::string(column.substr(2));
  return std::string(column);
}
