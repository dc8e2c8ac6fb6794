#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "results/result_file.h"

// A CSV written into memory through the CSV's own writer (results/csv_export.h), for a GIS output
// made without a CSV file: a ResultFile whose stream is a buffer. Neither copyable nor movable,
// since the stream writes through the addresses of its members.
class CsvMemory {
 public:
  // Throws GisError when the stream cannot be made.
  CsvMemory();
  CsvMemory(const CsvMemory&) = delete;
  CsvMemory& operator=(const CsvMemory&) = delete;
  ~CsvMemory();

  // The file to write the header and the rows to; open until Text() is called.
  ResultFile& File() { return *file_; }

  // Closes the file and returns everything written. Throws ResultFileWriteError.
  std::string_view Text();

 private:
  char* buffer_ = nullptr;  // the stream's, freed here
  std::size_t size_ = 0;
  std::optional<ResultFile> file_;
};
