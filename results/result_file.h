#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "points/point_record.h"
#include "results/disk_ring_result.h"
#include "results/result_format.h"

// A write or the close of the result file failed:
// "Error by writing file <path>: <the operating system's text for the cause>".
class ResultFileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The open result file: ASCII, CR LF line ends, numbers always with '.'. Owns its FILE*; moving
// hands it over. The destructor closes without checking and never throws: a run that ends
// normally calls CloseResultFile, whose failure is reported.
class ResultFile {
 public:
  // Takes ownership of `file`, opened for writing on `path`.
  ResultFile(std::FILE* file, std::string path) noexcept;
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;
  ResultFile(ResultFile&& other) noexcept;
  ResultFile& operator=(ResultFile&& other) noexcept;
  ~ResultFile();

  // Appends `bytes` through the stream's buffer. Throws ResultFileWriteError, also when the file
  // is already closed.
  void Write(const char* bytes, std::size_t size);

  // Writes out what is buffered and closes the file; a second call does nothing.
  // Throws ResultFileWriteError; the file is closed then all the same.
  void Close();

  bool IsOpen() const noexcept { return file_ != nullptr; }
  const std::string& Path() const noexcept { return path_; }

 private:
  [[noreturn]] void ThrowWriteError(int error) const;

  std::FILE* file_;   // owned; null once closed or moved from
  std::string path_;  // as given to OpenResultFile, for the error message
};

// Creates the file or empties an existing one (the folder must exist). Nothing when it cannot
// be opened; errno then tells why.
std::optional<ResultFile> OpenResultFile(const std::string& path);

// The 168-character header line. Throws ResultFileWriteError.
void WriteResultHeader(ResultFile& file);

// The most bytes that FormatResultLine writes: thirteen fixed-point numbers of the widest finite
// double (a sign, 309 digits, the point and three decimals), two int32, the spaces and CR LF.
inline constexpr std::size_t kMaxResultLineBytes = 13 * 314 + 2 * 11 + 14 + 2;

// Puts the bytes of one fixed-width line at `out` (room for kMaxResultLineBytes): the point's six
// values, the six means, d, n and N, ended by CR LF. Returns the count of bytes. Touches nothing
// else, so any thread may format lines.
std::size_t FormatResultLine(char* out, const PointRecord& point, const DiskRingResult& result);

// One line as FormatResultLine makes it, into the file. Throws ResultFileWriteError.
void WriteResultLine(ResultFile& file, const PointRecord& point, const DiskRingResult& result);

// Writes out what is buffered and closes the file; a second call does nothing. Throws
// ResultFileWriteError.
void CloseResultFile(ResultFile& file);
