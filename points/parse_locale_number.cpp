#include "points/parse_locale_number.h"

#include <locale.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "points/conversion_error.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtod_l under the classic locale reads '.' whatever locale the process or the user has; the
// conversion itself never sees the user's separator, because it reads a text built here.
locale_t ClassicLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPowerOfTen = 22;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
constexpr int kMaxMantissaDigits = 19;  // any 19 decimal digits fit in 64 bits

// Texts of up to this many digits are converted from a buffer on the stack.
constexpr std::size_t kStackDigits = 96;

// Writes the significant digits of [intBegin, intEnd) followed by [fracBegin, fracEnd), without
// leading and trailing zeros, then "e" and the decimal exponent, and a terminating NUL.
// `exponent10` is the power of ten of the last digit written before trailing zeros go.
// At least one digit must be significant.
void WriteCanonical(const char* intBegin, const char* intEnd, const char* fracBegin,
                    const char* fracEnd, long long exponent10, char* out) {
  char* write = out;
  bool significant = false;
  for (const char* p = intBegin; p != intEnd; ++p) {
    if (*p != '0') significant = true;
    if (significant) *write++ = *p;
  }
  for (const char* p = fracBegin; p != fracEnd; ++p) {
    if (*p != '0') significant = true;
    if (significant) *write++ = *p;
  }
  while (write[-1] == '0') {
    --write;
    ++exponent10;
  }
  *write++ = 'e';
  char exponentText[24];
  char* e = exponentText + sizeof exponentText;
  const bool negativeExponent = exponent10 < 0;
  unsigned long long magnitude = static_cast<unsigned long long>(exponent10);
  if (negativeExponent) magnitude = 0ull - magnitude;
  do {
    *--e = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negativeExponent) *write++ = '-';
  while (e != exponentText + sizeof exponentText) *write++ = *e++;
  *write = '\0';
}

}  // namespace

std::optional<double> ParseLocaleNumber(std::string_view text, char decimalSeparator) {
  const char* p = text.data();
  const char* const end = p + text.size();

  while (p != end && *p == ' ') ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  // The significant digits are gathered on the way for the exact short-number path.
  std::uint64_t mantissa = 0;
  int mantissaDigits = 0;
  const auto takeDigits = [&](const char* from) {
    while (from != end && IsDigit(*from)) {
      if (mantissaDigits > 0 || *from != '0') {
        if (mantissaDigits < kMaxMantissaDigits) {
          mantissa = mantissa * 10 + static_cast<std::uint64_t>(*from - '0');
        }
        ++mantissaDigits;
      }
      ++from;
    }
    return from;
  };

  const char* const intBegin = p;
  p = takeDigits(p);
  const char* const intEnd = p;
  const char* fracBegin = p;
  const char* fracEnd = p;
  bool hasSeparator = false;
  if (p != end && *p == decimalSeparator) {
    hasSeparator = true;
    fracBegin = ++p;
    p = takeDigits(p);
    fracEnd = p;
  }
  if (intBegin == intEnd && !hasSeparator) return std::nullopt;

  int exponent = 0;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool negativeExponent = false;
    if (p != end && (*p == '+' || *p == '-')) {
      negativeExponent = *p == '-';
      ++p;
    }
    // Reading stops once the exponent reaches 500; a digit left over then makes the text invalid.
    while (p != end && exponent < 500 && IsDigit(*p)) {
      exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    if (negativeExponent) exponent = -exponent;
  }

  while (p != end && *p == ' ') ++p;
  if (p != end) return std::nullopt;

  if (mantissaDigits == 0) return negative ? -0.0 : 0.0;

  const long long exponent10 = static_cast<long long>(exponent) - (fracEnd - fracBegin);

#if FLT_EVAL_METHOD == 0
  // Both operands are exact doubles, so the one rounding of the product or quotient is the
  // correct rounding of the decimal value.
  if (mantissaDigits <= kMaxMantissaDigits && mantissa <= kMaxExactMantissa &&
      exponent10 >= -kMaxExactPowerOfTen && exponent10 <= kMaxExactPowerOfTen) {
    const double m = static_cast<double>(mantissa);
    const double value =
        exponent10 >= 0 ? m * kExactPowersOfTen[exponent10] : m / kExactPowersOfTen[-exponent10];
    return negative ? -value : value;
  }
#endif

  // Digits, "e", a sign, up to 20 exponent digits and the NUL.
  const auto digitCount = static_cast<std::size_t>((intEnd - intBegin) + (fracEnd - fracBegin));
  const std::size_t needed = digitCount + 24;
  char stackBuffer[kStackDigits + 24];
  std::string heapBuffer;
  char* canonical = stackBuffer;
  if (needed > sizeof stackBuffer) {
    heapBuffer.resize(needed);
    canonical = heapBuffer.data();
  }
  WriteCanonical(intBegin, intEnd, fracBegin, fracEnd, exponent10, canonical);

  const double value = strtod_l(canonical, nullptr, ClassicLocale());
  // A value beyond the largest double rounds to infinity; one below the smallest subnormal
  // rounds to zero, which is a value.
  if (std::isinf(value)) return std::nullopt;
  return negative ? -value : value;
}

double ParseLocaleNumberOrThrow(std::string_view text, char decimalSeparator) {
  const std::optional<double> value = ParseLocaleNumber(text, decimalSeparator);
  if (!value) throw NotAFloatError(text);
  return *value;
}
