// The number conversions: a decimal number under a chosen separator and a 32-bit integer. Whatever
// they accept must read back to itself from its own shortest text, and a number written with '.'
// must have the value that the C library's correctly rounded conversion gives it.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "points/conversion_error.h"
#include "points/parse_integer.h"
#include "points/parse_locale_number.h"

namespace {

void CheckLocaleNumber(std::string_view text, char separator) {
  const std::optional<double> value = ParseLocaleNumber(text, separator);
  bool threw = false;
  try {
    FUZZ_CHECK(std::bit_cast<std::uint64_t>(ParseLocaleNumberOrThrow(text, separator)) ==
               std::bit_cast<std::uint64_t>(value.value_or(0)));
  } catch (const ConversionError&) {
    threw = true;
  }
  FUZZ_CHECK(threw == !value.has_value());
  if (!value) return;
  FUZZ_CHECK(std::isfinite(*value));

  char shortest[64];
  const auto [end, error] = std::to_chars(shortest, shortest + sizeof shortest, *value);
  FUZZ_CHECK(error == std::errc());
  const std::optional<double> again = ParseLocaleNumber(std::string_view(shortest, end), '.');
  FUZZ_CHECK(again && std::bit_cast<std::uint64_t>(*again) == std::bit_cast<std::uint64_t>(*value));

  if (separator == '.') {
    // The C library reads the same decimal text where it reads all of it (it reads much else
    // besides, which the parser refuses, and nothing of ".", "-." or the "1e" of "1e-", which the
    // parser reads as 0, -0 and 1).
    std::string copy(text);
    while (!copy.empty() && copy.back() == ' ') copy.pop_back();
    char* readTo = nullptr;
    const double reference = std::strtod(copy.c_str(), &readTo);
    if (readTo == copy.c_str() + copy.size()) {
      FUZZ_CHECK(std::bit_cast<std::uint64_t>(reference) == std::bit_cast<std::uint64_t>(*value));
    }
  }
}

void CheckInteger(std::string_view text) {
  const std::optional<std::int32_t> value = ParseInteger(text);
  bool threw = false;
  try {
    FUZZ_CHECK(ParseIntegerOrThrow(text) == value.value_or(0));
  } catch (const ConversionError&) {
    threw = true;
  }
  FUZZ_CHECK(threw == !value.has_value());
  if (value) FUZZ_CHECK(ParseInteger(std::to_string(*value)) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzInput input(data, size);
  const char separator = Separator(input.Byte());
  const std::string_view text = input.Rest();
  CheckLocaleNumber(text, separator);
  CheckInteger(text);
  return 0;
}
