#pragma once

#include <cstddef>
#include <string>

// The whole file at `path`, at most `maxBytes` long. Throws FileError "Error by opening file
// <path>: <cause>" when it cannot be opened or read, and "<path> is larger than <N> bytes" (a
// FileError too) before more than `maxBytes` are held.
std::string ReadWholeFile(const std::string& path, std::size_t maxBytes);
