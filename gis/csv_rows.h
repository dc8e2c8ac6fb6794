#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_handle.h"
#include "gis/gis_error.h"

// The companion's CSV read row by row from a file, a block of lines at a time, so that a GIS
// output is made from a CSV of any length without holding it: the same fields as ParseCsvTable
// gives (tables/csv.h, RFC 4180), and the same errors. Every record of the companion's CSV is one
// line (a line end inside a station's name is written as a space), so a block ends at a line end.
class CsvRowStream {
 public:
  // Reads `file` (owned) from its start; `name` names it in the errors. Throws GisError as
  // ParseCsvTable, and "Error by opening file <name>: <cause>" when it cannot be read.
  CsvRowStream(FileHandle file, std::string name);
  // Opens `path`. Throws GisError "Error by opening file <path>: <cause>", and as above.
  static CsvRowStream Open(const std::string& path);

  const std::vector<std::string>& Columns() const noexcept { return columns_; }
  std::optional<std::size_t> Column(std::string_view name) const;

  // The next row (as many fields as columns); false after the last. Throws GisError
  // "<name>, line <N>: <what is wrong>".
  bool Next(std::vector<std::string>& row);
  // Back to the first row.
  void Rewind();
  // Asked before each block of lines is read: true ends the reading with GisStopped.
  void SetStop(GisStop stop) noexcept { stop_ = stop; }
  // The rows taken by Next since the start or the last Rewind.
  std::size_t RowsRead() const noexcept { return rowsRead_; }

 private:
  // Reads the next block of whole lines into block_; false at the end of the file.
  bool ReadBlock();
  void ReadHeader();

  FileHandle file_;
  std::string name_;
  std::vector<std::string> columns_;
  std::string block_;          // whole lines, the next ones to parse
  std::string carry_;          // the start of a line that the last read cut
  std::size_t blockLine_ = 1;  // the line number of block_'s first line
  std::vector<std::vector<std::string>> rows_;  // block_ parsed
  std::vector<std::size_t> rowLines_;
  std::size_t nextRow_ = 0;
  bool atEnd_ = false;
  std::size_t rowsRead_ = 0;
  GisStop stop_ = nullptr;
};
