#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results/result_file_reader.h"

// The companion's CSV as texts: its header's column names and every row's fields, unquoted. The
// GIS outputs are made from these texts, so that they hold exactly what the CSV holds, every
// column it has, the reals as the shortest text that reads back to the same double.
struct CsvTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // each as many fields as columns

  // The index of the column named `name`; nothing when the table has none.
  std::optional<std::size_t> Column(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i] == name) return i;
    }
    return std::nullopt;
  }
};

// Reads the CSV's RFC 4180 text with the tables' reader (tables/csv.h). `name` names the text in
// the errors. Throws GisError "<name>, line <N>: <what is wrong>" for a malformed row, a row whose
// field count differs from the header's or a quote that is not closed.
CsvTable ParseCsvTable(std::string_view text, const std::string& name);

// The CSV the companion would write for these records (results/csv_export.h), without a station
// column, as a table: what the window exports from a shown run. With the density field's columns
// when the records have them (ResultRecord::field).
CsvTable CsvTableOf(const std::vector<ResultRecord>& records);

// The whole file as a table. Throws GisError "Error by opening file <path>: <cause>" and as
// ParseCsvTable.
CsvTable ReadCsvTable(const std::string& path);
