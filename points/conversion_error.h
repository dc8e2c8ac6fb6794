#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A text that a caller needed as a number and that does not convert.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "'<text>' is not a valid floating point value"
ConversionError NotAFloatError(std::string_view text);
// "'<text>' is not a valid integer value"
ConversionError NotAnIntegerError(std::string_view text);
