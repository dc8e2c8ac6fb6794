/*
 * Turns CSV text, result records or a file into a table of texts, all through ParseCsvTable, which
 * takes the first record as the column names and refuses a later one with another field count.
 * Records are first written as CSV into memory and then parsed back, and a file is read whole
 * before parsing.
 */
#include "gis/csv_table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "files/file_error.h"
#include "files/read_file.h"
#include "gis/csv_memory.h"
#include "gis/gis_error.h"
#include "results/csv_export.h"
#include "results/result_file.h"
#include "tables/csv.h"

CsvTable ParseCsvTable(std::string_view text, const std::string& name) {
  CsvTable table;
  CsvReader reader(text, ',', /*trimBlanks=*/false);
  CsvRecord record;
  try {
    while (reader.Next(record)) {
      const auto fail = [&](const std::string& problem) {
        throw GisError(name + ", line " + std::to_string(record.line) + ": " + problem);
      };
      if (!record.malformed.empty()) fail(record.malformed);
      // Empty columns mean that no header has been taken yet.
      if (table.columns.empty()) {
        table.columns = std::move(record.fields);
      } else if (record.fields.size() != table.columns.size()) {
        fail(std::to_string(record.fields.size()) + " fields where the header has " +
             std::to_string(table.columns.size()));
      } else {
        table.rows.push_back(std::move(record.fields));
      }
    }
  } catch (const CsvError& error) {
    throw GisError(name + ", " + error.what());
  }
  return table;
}

CsvTable CsvTableOf(const std::vector<ResultRecord>& records) {
  // The CSV's own writer makes the rows, so that the table holds its very texts.
  CsvMemory csv;
  // With the density field's columns when the records have them.
  const bool withField = !records.empty() && records.front().field.has_value();
  WriteCsvHeader(csv.File(), false, withField);
  const FieldColumns none;
  for (const ResultRecord& record : records) {
    // The row is written from a copy that takes passed and se_d from the record, whatever its
    // result holds.
    DiskRingResult result = record.result;
    result.passed = record.passed;
    result.se_d = record.se_d;
    // The first record decides for the table: where it has a field, a later record without one
    // passes the empty `none`, not null; where it has none, later fields are left out.
    WriteCsvRow(csv.File(), record.point, result, nullptr,
                !withField ? nullptr : record.field ? &*record.field : &none);
  }
  return ParseCsvTable(csv.Text(), "the CSV in memory");
}

CsvTable ReadCsvTable(const std::string& path) {
  std::string text;
  try {
    text = ReadWholeFile(path, std::numeric_limits<std::size_t>::max());
  } catch (const FileError& error) {
    throw GisError(error.what());
  }
  return ParseCsvTable(text, path);
}
