#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "points/point_record.h"

// An arithmetic error of the estimate; it ends the run with one of the three messages below.
class FloatingPointError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The FloatingPointError of the estimate of one line of pass 2, as the run ends with it: the same
// message, with the line's number (counted from 1 over every line of the point file) and record,
// so that a host can name the point without reading the file again.
class PointEstimateError : public FloatingPointError {
 public:
  PointEstimateError(const std::string& message, std::int64_t lineNumber,
                     const PointRecord& record)
      : FloatingPointError(message), lineNumber_(lineNumber), record_(record) {}

  std::int64_t LineNumber() const noexcept { return lineNumber_; }
  const PointRecord& Record() const noexcept { return record_; }

 private:
  std::int64_t lineNumber_;
  PointRecord record_;
};

inline constexpr const char* kDivisionByZeroMessage = "Floating point division by zero";
inline constexpr const char* kInvalidOperationMessage = "Invalid floating point operation";
inline constexpr const char* kOverflowMessage = "Floating point overflow";
