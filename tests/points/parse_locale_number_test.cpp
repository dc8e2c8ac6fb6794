/*
 * Checks ParseLocaleNumber, which turns a text and a given decimal separator into a double or an
 * empty optional, and its throwing form. Fixed cases cover the accepted syntax, the rejected texts
 * and hard rounding, and a generated series compares results with strtod. Expected values mostly
 * go through ExpectSameDouble, so a result that is merely close fails.
 */
#include "points/parse_locale_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "points/conversion_error.h"

namespace {

// Compares bit for bit, so that a value one unit in the last place off, or a zero of the wrong
// sign, does not pass.
void ExpectSameDouble(std::optional<double> actual, double expected) {
  // Leaves this helper before an empty optional is dereferenced. It does not end the calling test,
  // which goes on with its next case.
  ASSERT_TRUE(actual.has_value());
  std::uint64_t actualBits;
  std::uint64_t expectedBits;
  // Copying the bytes is the defined way to see a double's bits. Reading it through a pointer to
  // an integer type would break the aliasing rules.
  std::memcpy(&actualBits, &*actual, sizeof actualBits);
  std::memcpy(&expectedBits, &expected, sizeof expectedBits);
  EXPECT_EQ(actualBits, expectedBits) << *actual << " instead of " << expected;
}

TEST(ParseLocaleNumber, ConvertsFields) {
  // Missing digits count as zero: "." is 0 and "1e" is 1. A result too small for a double, as from
  // "1e-400", becomes 0 and is no error, and a zero mantissa stays 0 under a large exponent.
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"1.5e3", 1500}, {"1.5E-3", 0.0015},   {"+7", 7},     {"-0.5", -0.5},
      {"007", 7},      {".5", 0.5},          {"5.", 5},     {".", 0},
      {"1e", 1},       {"1e0001", 10},       {"1e-400", 0}, {"1E+2", 100},
      {"1e-", 1},      {"  12.25  ", 12.25}, {"-0", -0.0},  {"-.", -0.0},
      {"0e999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectSameDouble(ParseLocaleNumber(c.text, '.'), c.expected);
  }
}

TEST(ParseLocaleNumber, RejectsOtherTexts) {
  // "1e-5000" is refused although "1e-400" reads as 0, so not every tiny number turns into zero.
  const char* const cases[] = {"2e500", "1e499", "1e5000",  "-1e5000", "1e-5000", "",     "+",
                               "-",     "e5",    "E5",      "INF",     "NaN",     "0x1A", "1d3",
                               "12abc", "1,5",   "1.000,5", "1.5.",    "1..5",    "\t1",  "1\t",
                               "1 2",   "--1",   "+-1",     "1e+-2",   "1e5e5",   "١",    "1e 5"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseLocaleNumber(text, '.'), std::nullopt);
  }
}

TEST(ParseLocaleNumber, UsesOnlyTheGivenSeparator) {
  ExpectSameDouble(ParseLocaleNumber("1,5", ','), 1.5);
  ExpectSameDouble(ParseLocaleNumber("-12,5e1", ','), -125);
  ExpectSameDouble(ParseLocaleNumber(",", ','), 0);
  // With the comma as separator the full stop is no longer valid anywhere, not even for grouping
  // thousands as in "1.000,5".
  EXPECT_EQ(ParseLocaleNumber("1.5", ','), std::nullopt);
  EXPECT_EQ(ParseLocaleNumber("1.000,5", ','), std::nullopt);
}

TEST(ParseLocaleNumber, RoundsCorrectly) {
  // A 1 with 300 zeros, scaled by 1e-300, is exactly 1. Digits beyond a double's precision must
  // still count towards the magnitude.
  const std::string longOne = "1" + std::string(300, '0') + "e-300";
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {"0.1", 0.1},
      {"1e-320", 1e-320},  // subnormal
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      {"2.4703282292062327e-324", 0},  // just below half the smallest subnormal
      {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},
      {"2.2250738585072014e-308", DBL_MIN},
      {"1.7976931348623157e308", DBL_MAX},
      {"1.7976931348623158e308", DBL_MAX},  // rounds down to the largest double
      // Exactly halfway between two doubles: ties go to the even one.
      {"9007199254740993", 9007199254740992.0},
      {"1.00000000000000011102230246251565404236316680908203125", 1.0},
      {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002},
      {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {longOne, 1.0},
      {"0.000000000000000000000000000000000000001", 1e-39},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectSameDouble(ParseLocaleNumber(c.text, '.'), c.expected);
  }
  // Beyond the largest double by more than rounding can absorb, so the result is empty and not
  // infinity.
  EXPECT_EQ(ParseLocaleNumber("1.8e308", '.'), std::nullopt);
}

// Short numbers take an exact path of their own; the C library's strtod is the reference.
TEST(ParseLocaleNumber, AgreesWithStrtodOnManyShortNumbers) {
  // The fixed seed gives the same 20000 texts on every run, so a failure can be repeated. The
  // shift in `next` drops the low bits, which have short periods in a generator of this kind.
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  char text[64];
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(next() % 19);
    int length = 0;
    for (int d = 0; d < digits; ++d) text[length++] = static_cast<char>('0' + next() % 10);
    // The point may fall anywhere from before the first digit to after the last, so ".123" and
    // "123." both occur.
    const int point = static_cast<int>(next() % static_cast<std::uint64_t>(digits + 1));
    // Opens a one-character gap for the point: "1234" with point 1 becomes "1.234". The ranges
    // overlap, which memcpy does not allow.
    std::memmove(text + point + 1, text + point, static_cast<std::size_t>(length - point));
    text[point] = '.';
    ++length;
    // Gives -30 to 30. The longest text is 19 digits, a point, "e-30" and the ending zero, 25 of
    // the 64 bytes.
    const int exponent = static_cast<int>(next() % 61) - 30;
    std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "e%d", exponent);
    SCOPED_TRACE(text);
    // strtod takes its separator from the C locale. A program starts in the "C" locale, which uses
    // the full stop, and nothing here changes it.
    ExpectSameDouble(ParseLocaleNumber(text, '.'), std::strtod(text, nullptr));
  }
}

TEST(ParseLocaleNumber, ThrowsWithTheWholeText) {
  EXPECT_EQ(ParseLocaleNumberOrThrow(" 2.5 ", '.'), 2.5);
  try {
    ParseLocaleNumberOrThrow("12 m", '.');
    ADD_FAILURE() << "no error";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "'12 m' is not a valid floating point value");
  }
}

}  // namespace
