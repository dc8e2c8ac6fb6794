/*
 * Reads table fields as numbers in two steps: a scan checks the whole text against a strict form,
 * and a text that fails gives no value. A decimal that passes goes to ParseLocaleNumber for its
 * value, while an integer is summed up during its scan. The field variants cut outer blanks and
 * then use the same scans, as does MissingValues, which parses its placeholders once and compares
 * fields with them by text, then by value.
 */
#include "tables/strict_number.h"

#include "points/parse_locale_number.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The position after the run of digits that starts at `at`.
std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

}  // namespace

std::optional<double> ParseStrictNumber(std::string_view text, char decimalSeparator) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t intEnd = SkipDigits(text, at);
  // Digits on both sides of the separator count together: "-.5" has 0 before it and 1 after, and
  // passes; "-." totals 0 and is refused.
  std::size_t digits = intEnd - at;
  at = intEnd;
  if (at < text.size() && text[at] == decimalSeparator) {
    const std::size_t fracEnd = SkipDigits(text, at + 1);
    digits += fracEnd - (at + 1);
    at = fracEnd;
  }
  if (digits == 0) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponentEnd = SkipDigits(text, at);
    if (exponentEnd == at) return std::nullopt;
    at = exponentEnd;
  }
  // Whatever stopped the scan early is refused here: "1.5.2" stops at position 3 of 5.
  if (at != text.size()) return std::nullopt;
  // The text is now one that the point file's rule reads in the same way, digit for digit.
  return ParseLocaleNumber(text, decimalSeparator);
}

std::optional<std::int64_t> ParseStrictInteger(std::string_view text) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++at;
  if (at == text.size()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    if (!IsDigit(text[at])) return std::nullopt;
    magnitude = magnitude * 10 + (text[at] - '0');
    // Checked at every digit, so the product above never leaves the 64-bit range.
    if (magnitude > kLargestStrictInteger) return std::nullopt;
  }
  // The limit is the same for both signs, so the negation cannot overflow.
  return negative ? -magnitude : magnitude;
}

std::string_view WithoutBlanks(std::string_view field) {
  const std::size_t begin = field.find_first_not_of(" \t");
  // A blank field becomes an empty text, which both parsers refuse; substr would throw at npos.
  if (begin == std::string_view::npos) return {};
  return field.substr(begin, field.find_last_not_of(" \t") - begin + 1);
}

std::optional<double> ParseFieldNumber(std::string_view field, char decimalSeparator) {
  return ParseStrictNumber(WithoutBlanks(field), decimalSeparator);
}

std::optional<std::int64_t> ParseFieldInteger(std::string_view field) {
  return ParseStrictInteger(WithoutBlanks(field));
}

MissingValues::MissingValues(const std::vector<std::string>& placeholders, char decimalSeparator)
    : decimalSeparator_(decimalSeparator) {
  for (const std::string& text : placeholders) {
    const std::optional<double> value = ParseFieldNumber(text, decimalSeparator);
    anyNumber_ = anyNumber_ || value.has_value();
    placeholders_.push_back({text, value});
  }
}

const std::string* MissingValues::Match(std::string_view field) const {
  const std::string_view text = WithoutBlanks(field);
  // Text goes before value: with placeholders "-9999" and "-9999.0", the field "-9999.0" gives the
  // second, though the first has the same value.
  for (const Placeholder& placeholder : placeholders_) {
    if (WithoutBlanks(placeholder.text) == text) return &placeholder.text;
  }
  if (!anyNumber_) return nullptr;
  const std::optional<double> value = ParseStrictNumber(text, decimalSeparator_);
  if (!value) return nullptr;
  for (const Placeholder& placeholder : placeholders_) {
    // -0 and 0 are one value, as they are one coordinate to the point store.
    if (placeholder.value && *placeholder.value == *value) return &placeholder.text;
  }
  return nullptr;
}
