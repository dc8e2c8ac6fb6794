/*
 * Rows collect in buffer_ and go to disk in blocks of kBufferRows. Rewind writes the remainder and
 * returns to the start, after which Read uses the same buffer for the way back, so all Append
 * calls must come before it. Rows are stored as their bytes in memory, which only the same program
 * can read back.
 */
#include "cli/row_spill.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

constexpr std::size_t kBufferRows = 4096;

std::runtime_error SpillError(const char* what, int error) {
  return std::runtime_error(std::string("the temporary file of the CSV's rows: ") + what + ": " +
                            std::strerror(error));
}

}  // namespace

RowSpill::RowSpill() {
  // fwrite and fread copy a Row's bytes, so a member such as std::string, which owns memory
  // elsewhere, must stop the build here.
  static_assert(std::is_trivially_copyable_v<Row>);
  errno = 0;
  file_ = std::tmpfile();
  // errno was cleared above, so a failure that sets none is told as EIO, not with a stale cause.
  if (file_ == nullptr) throw SpillError("cannot be made", errno != 0 ? errno : EIO);
  buffer_.reserve(kBufferRows);
}

RowSpill::~RowSpill() {
  if (file_ != nullptr) std::fclose(file_);
}

void RowSpill::Append(const PointRecord& point, const DiskRingResult& result) {
  buffer_.push_back({point, result});
  ++rows_;
  if (buffer_.size() == kBufferRows) Flush();
}

void RowSpill::Flush() {
  if (buffer_.empty()) return;
  errno = 0;
  if (std::fwrite(buffer_.data(), sizeof(Row), buffer_.size(), file_) != buffer_.size()) {
    throw SpillError("write failed", errno != 0 ? errno : EIO);
  }
  buffer_.clear();
}

void RowSpill::Rewind() {
  // The last rows seldom fill a buffer: of 5000, Append wrote 4096 and this writes 904.
  Flush();
  errno = 0;
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
    throw SpillError("write failed", errno != 0 ? errno : EIO);
  }
}

void RowSpill::Read(std::size_t count, std::vector<PointRecord>& points,
                    std::vector<DiskRingResult>& results) {
  buffer_.resize(count);
  errno = 0;
  const std::size_t got = std::fread(buffer_.data(), sizeof(Row), count, file_);
  // A short count at the end of the file is no error; the vectors then shrink to what was read.
  if (got != count && std::ferror(file_) != 0) {
    throw SpillError("read failed", errno != 0 ? errno : EIO);
  }
  points.resize(got);
  results.resize(got);
  for (std::size_t i = 0; i < got; ++i) {
    points[i] = buffer_[i].point;
    results[i] = buffer_[i].result;
  }
  buffer_.clear();
}
