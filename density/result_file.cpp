#include "density/result_file.h"

#include <locale.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// Line 1: each label right-aligned over the column of its values, 168 characters.
constexpr char kResultHeader[] =
    "        x[m]         y[m]      point  nte[mGal]  faa[mGal]        pom"
    "      p_nte      p_faa      p_pom      P_nte      P_faa      P_pom"
    "          d          n          N\r\n";
static_assert(sizeof(kResultHeader) - 1 == 168 + 2);

// Lines end in CR LF on every platform; the file is opened in binary mode, so they are written
// as they stand here.
constexpr char kResultLineFormat[] =
    "%12.3lf %12.3lf %10.0lf %10.3lf %10.3lf %10.3lf %10.3lf %10.3lf %10.3lf %10.3lf %10.3lf "
    "%10.3lf %10.3lf %10d %10d\r\n";

// The longest possible line: a finite double takes at most 314 characters in "%.3f" (a sign,
// 309 digits, the point and three decimals), an int 11, plus 14 separating spaces and CR LF.
constexpr std::size_t kMaxResultLineBytes = 13 * 314 + 2 * 11 + 14 + 2;

// Formatted output in this scope uses '.' whatever locale the process runs in.
class ClassicNumericScope {
 public:
  ClassicNumericScope() noexcept : previous_(uselocale(ClassicLocale())) {}
  ClassicNumericScope(const ClassicNumericScope&) = delete;
  ClassicNumericScope& operator=(const ClassicNumericScope&) = delete;
  ~ClassicNumericScope() { uselocale(previous_); }

 private:
  // Made once and kept for the life of the process. Should it fail, uselocale(0) leaves the
  // thread's locale as it is, which is the classic one unless someone changed it.
  static locale_t ClassicLocale() noexcept {
    static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return classic;
  }

  locale_t previous_;
};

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

void WriteResultHeader(ResultFile& file) { file.Write(kResultHeader, sizeof(kResultHeader) - 1); }

void WriteResultLine(ResultFile& file, const PointRecord& point, const DiskRingResult& result) {
  char line[kMaxResultLineBytes + 1];
  int length;
  {
    const ClassicNumericScope classic;
    length =
        std::snprintf(line, sizeof line, kResultLineFormat, point.x, point.y, point.point,
                      point.nte, point.faa, point.pom, result.p_nte, result.p_faa, result.p_pom,
                      result.P_nte, result.P_faa, result.P_pom, result.d, result.n, result.N);
  }
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof line) {
    throw std::logic_error("result line does not fit its buffer");
  }
  file.Write(line, static_cast<std::size_t>(length));
}

void CloseResultFile(ResultFile& file) { file.Close(); }
