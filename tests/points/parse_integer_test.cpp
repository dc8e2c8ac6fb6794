/*
 * Runs the same texts through ParseInteger, which returns an empty optional on failure, and
 * ParseIntegerOrThrow, which throws ConversionError. The cases fix the accepted forms, the 32-bit
 * limits and the wording of the error.
 */
#include "points/parse_integer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "points/conversion_error.h"

namespace {

TEST(ParseInteger, ConvertsDecimalAndHexadecimal) {
  // Hexadecimal digits fill the 32 bits as they are, so $FFFFFFFF is -1. Negating $80000000 wraps
  // round to INT32_MIN again. Decimal texts get no such wrapping and must lie within the signed
  // range.
  const struct {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"5", 5},
      {"  5", 5},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"0", 0},
      {"$10", 16},
      {"x10", 16},
      {"X10", 16},
      {"0x1A", 26},
      {"0X1a", 26},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"$000000000001", 1},  // leading zeros are not significant digits
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"000000000002147483647", INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseInteger(c.text), c.expected);
    EXPECT_EQ(ParseIntegerOrThrow(c.text), c.expected);
  }
}

TEST(ParseInteger, RejectsOtherTexts) {
  // Leading spaces are accepted, but trailing ones and tabs are not. $100000000 needs a 33rd bit,
  // and 2147483648 is one past the largest value.
  const char* const cases[] = {
      "5 ", "2.5", "$100000000", "2147483648", "-2147483649", "9999999999", "21474836470",
      "",   " ",   "-",          "$",          "0x",          "+-5",        "- 5",
      "$G", "1e3", "0x1Ag",      "5\t",        "\t5",         "0b1"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseInteger(text), std::nullopt);
  }
}

TEST(ParseInteger, ThrowsWithTheWholeText) {
  for (const char* text : {"2.5", "5 ", ""}) {
    SCOPED_TRACE(text);
    try {
      ParseIntegerOrThrow(text);
      ADD_FAILURE() << "no error";
    } catch (const ConversionError& error) {
      // The text is quoted unchanged, including a trailing space. An empty text shows as ''.
      EXPECT_EQ(error.what(), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

}  // namespace
