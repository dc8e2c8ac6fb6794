#include "points/point_line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

constexpr std::size_t kBlockSize = 4096;
// A character cut short by the end of a block keeps at most three of its bytes for the next one.
constexpr std::size_t kMaxHeldBack = 3;

constexpr char kDecodingMessage[] =
    "No mapping for the Unicode character exists in the target multi-byte code page";

// The path as the user should see it in a message: absolute, without "." and ".." parts.
std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  return absolute.lexically_normal().string();
}

[[noreturn]] void ThrowOpenError(const std::string& path, int error) {
  throw PointFileOpenError("Cannot open file \"" + AbsolutePath(path) + "\". " +
                           std::strerror(error));
}

[[noreturn]] void ThrowReadError(const std::string& path, int error) {
  throw PointFileReadError("Cannot read file \"" + AbsolutePath(path) + "\". " +
                           std::strerror(error));
}

// Checks `size` bytes as strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
// Returns the end of the whole characters; the bytes after it are the valid beginning of a
// character that the block cuts short. Returns nothing when the bytes are not UTF-8.
std::optional<std::size_t> CheckUtf8(const unsigned char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char lead = data[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) secondLow = 0xA0;   // overlong
      if (lead == 0xED) secondHigh = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) secondLow = 0x90;   // overlong
      if (lead == 0xF4) secondHigh = 0x8F;  // beyond U+10FFFF
    } else {
      return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k == size) return i;
      const unsigned char byte = data[i + k];
      const unsigned char low = k == 1 ? secondLow : 0x80;
      const unsigned char high = k == 1 ? secondHigh : 0xBF;
      if (byte < low || byte > high) return std::nullopt;
    }
    i += length;
  }
  return size;
}

// Reads until `size` bytes have come or the file ends. Sets `error` to the cause of a failed
// read; the bytes read before it are then of no use.
std::size_t ReadBlock(int fd, char* out, std::size_t size, int& error) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  return got;
}

// The first CR or LF in [begin, end), or `end`.
const char* FindLineEnd(const char* begin, const char* end) {
  const void* lf = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
  const char* limit = lf != nullptr ? static_cast<const char*>(lf) : end;
  const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(limit - begin));
  return cr != nullptr ? static_cast<const char*>(cr) : limit;
}

}  // namespace

PointLineReader::~PointLineReader() { CloseDescriptor(); }

void PointLineReader::Open(const std::string& path) {
  Close();
  // A NUL would cut the name short and open some other file.
  if (path.find('\0') != std::string::npos) ThrowOpenError(path, EINVAL);

  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) ThrowOpenError(path, errno);
  // Linux opens a folder for reading too; its reads would fail and look like an empty file.
  struct stat status;
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    ::close(fd);
    ThrowOpenError(path, error);
  }

  if (!buffer_) buffer_ = std::make_unique<char[]>(kMaxHeldBack + kBlockSize);
  fd_ = fd;
  path_ = path;
  pos_ = checkedEnd_ = bufferEnd_ = 0;
  atFileEnd_ = false;
  atFileStart_ = true;
  failed_ = false;
  readError_ = 0;
}

bool PointLineReader::EndOfStream() { return !EnsureAvailable(); }

std::string PointLineReader::ReadLine() {
  std::string line;
  while (EnsureAvailable()) {
    const char* const begin = buffer_.get() + pos_;
    const char* const end = buffer_.get() + checkedEnd_;
    const char* const lineEnd = FindLineEnd(begin, end);
    line.append(begin, lineEnd);
    if (lineEnd == end) {
      pos_ = checkedEnd_;
      continue;
    }
    pos_ = static_cast<std::size_t>(lineEnd - buffer_.get()) + 1;
    // The LF of a CR LF may open the next block.
    if (*lineEnd == '\r' && EnsureAvailable() && buffer_[pos_] == '\n') ++pos_;
    break;
  }
  return line;
}

void PointLineReader::Close() { CloseDescriptor(); }

void PointLineReader::CloseDescriptor() noexcept {
  if (fd_ >= 0) {
    // Nothing was written, so a failing close loses nothing.
    ::close(fd_);
    fd_ = -1;
  }
  pos_ = checkedEnd_ = bufferEnd_ = 0;
  atFileEnd_ = true;
  failed_ = false;
  readError_ = 0;
}

bool PointLineReader::EnsureAvailable() {
  while (pos_ == checkedEnd_) {
    if (failed_) throw PointFileDecodingError(kDecodingMessage);
    if (readError_ != 0) ThrowReadError(path_, readError_);
    if (atFileEnd_) return false;
    FillBuffer();
  }
  return true;
}

void PointLineReader::FillBuffer() {
  char* const buffer = buffer_.get();
  const std::size_t heldBack = bufferEnd_ - checkedEnd_;
  std::memmove(buffer, buffer + checkedEnd_, heldBack);
  int error = 0;
  const std::size_t got = ReadBlock(fd_, buffer + heldBack, kBlockSize, error);
  if (error != 0) {
    readError_ = error;
    pos_ = checkedEnd_ = bufferEnd_ = 0;
    ThrowReadError(path_, error);
  }
  atFileEnd_ = got < kBlockSize;
  bufferEnd_ = heldBack + got;

  std::size_t start = 0;
  if (atFileStart_) {
    atFileStart_ = false;
    if (bufferEnd_ >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0) start = 3;
  }
  const std::optional<std::size_t> whole =
      CheckUtf8(reinterpret_cast<const unsigned char*>(buffer) + start, bufferEnd_ - start);
  // A character that the end of the file cuts short is as invalid as a wrong byte.
  if (!whole || (atFileEnd_ && start + *whole != bufferEnd_)) {
    failed_ = true;
    pos_ = checkedEnd_ = bufferEnd_ = 0;
    throw PointFileDecodingError(kDecodingMessage);
  }
  pos_ = start;
  checkedEnd_ = start + *whole;
}
