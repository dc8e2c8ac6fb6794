/*
 * Reads a file into a string in pieces of 64 KiB.
 */
#include "files/read_file.h"

#include <cerrno>

#include "files/file_error.h"
#include "files/file_handle.h"

std::string ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  const FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) throw OpenFailure(path, errno);
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, file.Get());
    // The size of bytes never exceeds maxBytes, so the subtraction cannot wrap below zero.
    if (count > maxBytes - bytes.size()) {
      throw FileError(path + " is larger than " + std::to_string(maxBytes) + " bytes");
    }
    bytes.append(buffer, count);
    // A short count means end of file or an error, told apart by ferror below.
    if (count < sizeof buffer) break;
  }
  if (std::ferror(file.Get()) != 0) throw OpenFailure(path, errno != 0 ? errno : EIO);
  return bytes;
}
