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
  return negative ? -magnitude : magnitude;
}
