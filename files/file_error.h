#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// A file of the run that cannot be opened, read, written or given its name; what() names the file
// and the cause: "Error by opening file <path>: <cause>", "Error by writing file <path>: <cause>".
class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& what, std::string cause = {})
      : std::runtime_error(what), cause_(std::move(cause)) {}
  // The cause alone (FileCauseText); the whole text when there is no separate cause.
  std::string Cause() const { return cause_.empty() ? what() : cause_; }

 private:
  std::string cause_;
};

// The cause of a failed file operation as the user reads it: the operating system's text, with a
// full file system called one ("No space left on device (the disk is full)"), and a file beyond
// the file size limit saying so.
std::string FileCauseText(int error);

// "Error by opening file <path>: <cause>" and "Error by writing file <path>: <cause>".
std::string OpenErrorText(const std::string& path, int error);
std::string WriteErrorText(const std::string& path, int error);
// The FileErrors with those texts and their cause.
FileError OpenFailure(const std::string& path, int error);
FileError WriteFailure(const std::string& path, int error);
