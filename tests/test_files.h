#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

// File helpers of the tests that write and compare files, without any toolkit.

// A fresh folder of its own under the system's temporary folder, named after `stem`, removed with
// everything in it when the object goes. A folder that cannot be made fails the test that asked.
class TestFolder {
 public:
  explicit TestFolder(std::string_view stem) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(stem) + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A line with each carriage return shown as the two characters \r.
inline std::string Visible(const std::string& line) {
  std::string shown;
  for (const char c : line) shown += c == '\r' ? std::string("\\r") : std::string(1, c);
  return shown;
}

// Compares two files' bytes and names the first line (ending at LF) where they part.
inline void ExpectSameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return;
  std::istringstream actualLines(actual);
  std::istringstream expectedLines(expected);
  std::string actualLine;
  std::string expectedLine;
  for (int number = 1;; ++number) {
    const bool moreActual = static_cast<bool>(std::getline(actualLines, actualLine));
    const bool moreExpected = static_cast<bool>(std::getline(expectedLines, expectedLine));
    if (!moreActual && !moreExpected) break;
    if (!moreActual || !moreExpected || actualLine != expectedLine) {
      ADD_FAILURE() << "first difference in line " << number << "\n  actual:   \""
                    << (moreActual ? Visible(actualLine) : "<missing>") << "\"\n  expected: \""
                    << (moreExpected ? Visible(expectedLine) : "<missing>") << "\"";
      return;
    }
  }
  ADD_FAILURE() << "the files differ only in a missing last line end";
}
