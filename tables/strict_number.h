#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Numbers in tables from elsewhere (station tables, station maps), read strictly: a value is a
// number only when it is written as one. The point file keeps its own, lenient rule
// (points/parse_locale_number.h); this one refuses what that one reads as 0 or 1.

// A decimal number: an optional sign ('+' or '-'), then digits with at most one
// `decimalSeparator` among them and at least one digit ("5", "5.", ".5", "-0.25"), then
// optionally an exponent mark (E or e), an optional sign and at least one digit. The whole text
// must be the number: no blanks, no thousands separators, no hexadecimal, no INF or NAN, no
// second sign. Returns nothing for any other text ("", ".", "-.", "1e", "1e-", "+-5", "1.5.2")
// and for a value too large for a double; the value of a number it takes is the one
// ParseLocaleNumber gives the same text (correctly rounded; one too small becomes zero or a
// subnormal; an exponent of 5000 or more in magnitude is refused, as there).
std::optional<double> ParseStrictNumber(std::string_view text, char decimalSeparator);

// The largest magnitude of a strict integer: every integer up to 2^53 is a double of its own, so
// a point number read here stays the same number in the point file and in the run.
inline constexpr std::int64_t kLargestStrictInteger = std::int64_t{1} << 53;

// A whole number: an optional sign ('+' or '-') and decimal digits, the whole text, magnitude at
// most kLargestStrictInteger. Returns nothing for any other text ("", "+", "+-5", "5.0", "1e3",
// " 5", "0x10").
std::optional<std::int64_t> ParseStrictInteger(std::string_view text);

// A field of a table from elsewhere without the spaces and tabs around it. Every reader of such
// tables takes a number's field this way, quoted or not: blanks around a number are not part of
// it, blanks inside it are ("1 000" is no number).
std::string_view WithoutBlanks(std::string_view field);

// ParseStrictNumber and ParseStrictInteger of a field without the blanks around it.
std::optional<double> ParseFieldNumber(std::string_view field, char decimalSeparator);
std::optional<std::int64_t> ParseFieldInteger(std::string_view field);

// The texts a table uses for "no value" besides the empty field (the importer's --missing). A
// placeholder that is a number under the table's decimal separator stands for every field of that
// value however it is written (-9999 for -9999.0, -9999.00, -9.999e3 and -9999e0); any other
// placeholder stands for a field of exactly its text. Fields are taken without the blanks around
// them, as numbers are.
class MissingValues {
 public:
  MissingValues() = default;
  MissingValues(const std::vector<std::string>& placeholders, char decimalSeparator);

  // The placeholder that `field` stands for; nullptr when it is none.
  const std::string* Match(std::string_view field) const;

 private:
  struct Placeholder {
    std::string text;
    std::optional<double> value;
  };
  std::vector<Placeholder> placeholders_;
  char decimalSeparator_ = '.';
  bool anyNumber_ = false;
};
