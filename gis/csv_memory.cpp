/*
 * Backs a ResultFile with an open_memstream stream, so that what is written lands in a heap buffer
 * the object owns.
 */
#include "gis/csv_memory.h"

#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gis/gis_error.h"

CsvMemory::CsvMemory() {
  std::FILE* const stream = open_memstream(&buffer_, &size_);
  if (stream == nullptr) {
    throw GisError(std::string("Cannot hold the CSV in memory: ") + std::strerror(errno));
  }
  file_.emplace(stream, "the CSV in memory");
}

// The stream is closed before its buffer is freed.
CsvMemory::~CsvMemory() {
  file_.reset();
  std::free(buffer_);
}

std::string_view CsvMemory::Text() {
  // Closing flushes the stream, which brings buffer_ and size_ to their final values.
  CloseResultFile(*file_);
  return std::string_view(buffer_, size_);
}
