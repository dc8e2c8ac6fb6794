#include "gis/csv_table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gis/csv_memory.h"
#include "gis/gis_error.h"
#include "results/csv_export.h"
#include "results/result_file.h"

std::optional<std::size_t> CsvTable::Column(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == name) return i;
  }
  return std::nullopt;
}

CsvTable ParseCsvTable(std::string_view text, const std::string& name) {
  CsvTable table;
  std::vector<std::string> row;
  std::string field;
  std::size_t line = 1;
  std::size_t rowLine = 1;  // where the row began, for a quoted field across lines
  const auto endRow = [&] {
    row.push_back(std::move(field));
    field.clear();
    if (table.columns.empty() && table.rows.empty()) {
      table.columns = std::move(row);
    } else if (row.size() != table.columns.size()) {
      throw GisError(name + ", line " + std::to_string(rowLine) + ": " +
                     std::to_string(row.size()) + " fields where the header has " +
                     std::to_string(table.columns.size()));
    } else {
      table.rows.push_back(std::move(row));
    }
    row.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    rowLine = line;
    for (;;) {
      if (at < text.size() && text[at] == '"') {
        ++at;
        for (;;) {
          if (at >= text.size()) {
            throw GisError(name + ", line " + std::to_string(rowLine) + ": a quote is not closed");
          }
          const char c = text[at++];
          if (c == '"') {
            if (at < text.size() && text[at] == '"') {
              field += '"';
              ++at;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
      }
      while (at < text.size() && text[at] != ',' && text[at] != '\n' && text[at] != '\r') {
        field += text[at++];
      }
      if (at < text.size() && text[at] == ',') {
        row.push_back(std::move(field));
        field.clear();
        ++at;
        continue;
      }
      break;
    }
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    ++line;
    endRow();
  }
  return table;
}

CsvTable CsvTableOf(const std::vector<ResultRecord>& records) {
  // The CSV's own writer makes the rows, so that the table holds its very texts.
  CsvMemory csv;
  WriteCsvHeader(csv.File());
  for (const ResultRecord& record : records) {
    DiskRingResult result = record.result;
    result.passed = record.passed;
    result.se_d = record.se_d;
    WriteCsvRow(csv.File(), record.point, result);
  }
  return ParseCsvTable(csv.Text(), "the CSV in memory");
}

CsvTable ReadCsvTable(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                        &std::fclose);
  if (!file) throw GisError("Error by opening file " + path + ": " + std::strerror(errno));
  std::string text;
  char chunk[1 << 16];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, count);
  if (std::ferror(file.get()) != 0) {
    throw GisError("Error by opening file " + path + ": " + std::strerror(errno));
  }
  return ParseCsvTable(text, path);
}
