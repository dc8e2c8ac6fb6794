#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Ends the fuzz run as a crash, with the broken rule on standard error, so that libFuzzer keeps
// the input that broke it.
#define FUZZ_CHECK(condition)                                                      \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                \
    }                                                                              \
  } while (false)

// A file in memory with the given bytes, reachable by a path of its own for as long as the object
// lives: the readers under test open it like any file, without touching the disk.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("fuzz", MFD_CLOEXEC)) {
    FUZZ_CHECK(fd_ >= 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      FUZZ_CHECK(n > 0);
      done += static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { ::close(fd_); }

  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// '.' and ',' stand for themselves; any other byte picks '.', ',' or itself, as an odd locale
// might give.
inline char Separator(unsigned char choice) {
  if (choice == '.' || choice == ',') return static_cast<char>(choice);
  switch (choice % 3) {
    case 0:
      return '.';
    case 1:
      return ',';
    default:
      return static_cast<char>(choice);
  }
}

// Takes the input apart from the front: the targets draw their choices (a separator, a column)
// from the first bytes and hand the rest to the code under test.
class FuzzInput {
 public:
  FuzzInput(const unsigned char* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, or 0 when none is left.
  unsigned char Byte() {
    if (rest_.empty()) return 0;
    const unsigned char byte = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }
  // The text up to the next line end (LF), which is dropped; all the rest when there is none.
  std::string_view Line() {
    const std::size_t end = rest_.find('\n');
    const std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return line;
  }
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};
