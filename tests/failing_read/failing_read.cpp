/*
 * Fails chosen reads of one file: FailReadsOf stores a single rule for the whole process, and
 * __wrap_read compares the path behind each descriptor with it before it passes the call to
 * __real_read.
 */
#include "tests/failing_read/failing_read.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);

namespace {

struct Failure {
  std::string path;  // canonical; empty while no read fails
  off_t failAt = 0;
  int opening = 0;
  int error = 0;
  int openings = 0;  // reads of the file from its start so far
};

Failure failure;

std::string PathOf(int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink writes no terminating null, so the string is built from the length it returns.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

void FailReadsOf(const std::string& path, off_t failAt, int opening, int error) {
  char* canonical = ::realpath(path.c_str(), nullptr);
  failure = Failure{canonical != nullptr ? canonical : path, failAt, opening, error, 0};
  ::free(canonical);
}

void StopFailingReads() { failure = Failure{}; }

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size) {
  if (!failure.path.empty() && PathOf(fd) == failure.path) {
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset == 0) ++failure.openings;
    // With opening 2 and failAt 4096, the first pass reads through; in the second, a read starting
    // at 4000 still works and one starting at 4096 fails.
    if (failure.openings >= failure.opening && offset >= failure.failAt) {
      errno = failure.error;
      return -1;
    }
  }
  return __real_read(fd, buffer, size);
}
