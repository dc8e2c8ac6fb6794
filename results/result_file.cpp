#include "results/result_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

// A finite double takes at most 314 characters with three decimals: a sign, 309 digits, the
// point and the decimals; an int32 at most 11.
constexpr std::size_t kMaxFixedChars = 314;
constexpr std::size_t kMaxIntChars = 11;
static_assert(kMaxResultLineBytes == 13 * kMaxFixedChars + 2 * kMaxIntChars + 14 + 2);

// Appends `value` as printf's "%<width>.<decimals>lf" writes it in the classic locale.
// std::to_chars is defined to give exactly printf's characters in the "C" locale and never looks
// at the process's locale, so the point is always '.'; it is also several times faster than
// printf, which matters for a line of thirteen numbers per point.
char* AppendFixed(char* out, double value, std::size_t width, int decimals) {
  char text[kMaxFixedChars];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) throw std::logic_error("a number does not fit the result line");
  const auto length = static_cast<std::size_t>(end - text);
  if (length < width) out = std::fill_n(out, width - length, ' ');
  return std::copy(text, end, out);
}

// Appends `value` as printf's "%<width>d" writes it.
char* AppendInt(char* out, std::int32_t value, std::size_t width) {
  char text[kMaxIntChars];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) throw std::logic_error("a number does not fit the result line");
  const auto length = static_cast<std::size_t>(end - text);
  if (length < width) out = std::fill_n(out, width - length, ' ');
  return std::copy(text, end, out);
}

}  // namespace

ResultFile::ResultFile(std::FILE* file, std::string path) noexcept
    : file_(file), path_(std::move(path)) {}

ResultFile::ResultFile(ResultFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), path_(std::move(other.path_)) {}

ResultFile& ResultFile::operator=(ResultFile&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

ResultFile::~ResultFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void ResultFile::Write(const char* bytes, std::size_t size) {
  if (file_ == nullptr) ThrowWriteError(EBADF);
  // The stream writes its buffer out when it fills, so a full disk shows up as a short count
  // here, or at the latest when the rest is written out on Close.
  if (std::fwrite(bytes, 1, size, file_) != size) ThrowWriteError(errno);
}

void ResultFile::Close() {
  if (file_ == nullptr) return;
  std::FILE* const file = std::exchange(file_, nullptr);
  const bool failedBefore = std::ferror(file) != 0;
  const int flushResult = std::fflush(file);
  const int flushError = errno;
  const int closeResult = std::fclose(file);
  const int closeError = errno;
  if (flushResult != 0) ThrowWriteError(flushError);
  if (closeResult != 0) ThrowWriteError(closeError);
  // A write failed earlier and its error was not acted on: the file is not complete.
  if (failedBefore) ThrowWriteError(EIO);
}

void ResultFile::ThrowWriteError(int error) const {
  throw ResultFileWriteError("Error by writing file " + path_ + ": " + std::strerror(error));
}

std::optional<ResultFile> OpenResultFile(const std::string& path) {
  std::FILE* const file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::nullopt;
  return std::optional<ResultFile>(std::in_place, file, path);
}

void WriteResultHeader(ResultFile& file) {
  file.Write(kResultHeaderLine.data(), kResultHeaderLine.size());
}

// The line as the format "%12.3lf %12.3lf %10.0lf %10.3lf %10.3lf %10.3lf %10.3lf %10.3lf %10.3lf
// %10.3lf %10.3lf %10.3lf %10.3lf %10d %10d" writes it, ended by CR LF on every platform (the
// file is binary, so nothing translates the line end). A value wider than its field takes the
// room it needs and shifts the later columns.
std::size_t FormatResultLine(char* const line, const PointRecord& point,
                             const DiskRingResult& result) {
  char* out = line;
  out = AppendFixed(out, point.x, 12, 3);
  *out++ = ' ';
  out = AppendFixed(out, point.y, 12, 3);
  *out++ = ' ';
  out = AppendFixed(out, point.point, 10, 0);
  for (const double value : {point.nte, point.faa, point.pom, result.p_nte, result.p_faa,
                             result.p_pom, result.P_nte, result.P_faa, result.P_pom, result.d}) {
    *out++ = ' ';
    out = AppendFixed(out, value, 10, 3);
  }
  for (const std::int32_t count : {result.n, result.N}) {
    *out++ = ' ';
    out = AppendInt(out, count, 10);
  }
  *out++ = '\r';
  *out++ = '\n';
  return static_cast<std::size_t>(out - line);
}

void WriteResultLine(ResultFile& file, const PointRecord& point, const DiskRingResult& result) {
  char line[kMaxResultLineBytes];
  file.Write(line, FormatResultLine(line, point, result));
}

void CloseResultFile(ResultFile& file) { file.Close(); }
