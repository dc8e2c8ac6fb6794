/*
 * Builds and returns the errors for text that does not convert, leaving the throw to the caller.
 */
#include "points/conversion_error.h"

#include <string>

ConversionError NotAFloatError(std::string_view text) {
  std::string message;
  // The fixed wording takes 38 bytes, so 40 spare the appends a reallocation.
  message.reserve(text.size() + 40);
  message.append("'").append(text).append("' is not a valid floating point value");
  return ConversionError(message);
}

ConversionError NotAnIntegerError(std::string_view text) {
  std::string message;
  message.reserve(text.size() + 32);
  message.append("'").append(text).append("' is not a valid integer value");
  return ConversionError(message);
}
