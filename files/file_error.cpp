/*
 * Turns an errno value into the text a user reads. The failure builders return a FileError instead
 * of throwing it, so the throw stands in the caller's own code.
 */
#include "files/file_error.h"

#include <cerrno>
#include <cstring>

std::string FileCauseText(int error) {
  switch (error) {
    case ENOSPC:
      return std::string(std::strerror(ENOSPC)) + " (the disk is full)";
    case EDQUOT:
      return std::string(std::strerror(EDQUOT)) + " (the disk quota is used up)";
    case EFBIG:
      return "the file would exceed the largest file size allowed";
    default:
      return std::strerror(error);
  }
}

std::string OpenErrorText(const std::string& path, int error) {
  return "Error by opening file " + path + ": " + FileCauseText(error);
}

std::string WriteErrorText(const std::string& path, int error) {
  return "Error by writing file " + path + ": " + FileCauseText(error);
}

FileError OpenFailure(const std::string& path, int error) {
  // The cause is passed apart from the full text so that Cause() can give it without the path.
  return FileError(OpenErrorText(path, error), FileCauseText(error));
}

FileError WriteFailure(const std::string& path, int error) {
  return FileError(WriteErrorText(path, error), FileCauseText(error));
}
