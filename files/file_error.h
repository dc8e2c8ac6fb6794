#pragma once

#include <stdexcept>
#include <string>

// A file of the run that cannot be opened, read, written or given its name; what() names the file
// and the cause: "Error by opening file <path>: <cause>", "Error by writing file <path>: <cause>".
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The cause of a failed file operation as the user reads it: the operating system's text, with a
// full file system called one ("No space left on device (the disk is full)"), and a file beyond
// the file size limit saying so.
std::string FileCauseText(int error);

// "Error by opening file <path>: <cause>" and "Error by writing file <path>: <cause>".
std::string OpenErrorText(const std::string& path, int error);
std::string WriteErrorText(const std::string& path, int error);
