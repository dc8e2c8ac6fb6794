/*
 * Checks how the text of a table field becomes a number, or is refused, at rising levels of
 * leniency. The strict rules want the whole text to be a number and answer with an empty optional
 * otherwise; the field rules first drop blanks at the ends. Matching of missing values builds on
 * the same idea of a number, comparing by value where a placeholder is numeric and by text where
 * it is not. The decimal separator is passed in throughout, except for whole numbers, which have
 * none.
 */
#include "tables/strict_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "points/parse_locale_number.h"

namespace {

TEST(ParseStrictNumber, ConvertsNumbersWrittenAsNumbers) {
  // Underflow is not a refusal here: 1e-400 is too small for a double and gives 0. With a decimal
  // comma, -12,5e+1 is -12.5 x 10 = -125.
  const struct {
    const char* text;
    char separator;
    double expected;
  } cases[] = {
      {"5", '.', 5},           {"-0.25", '.', -0.25},
      {"+7", '.', 7},          {".5", '.', 0.5},
      {"5.", '.', 5},          {"1.5e3", '.', 1500},
      {"1E-3", '.', 0.001},    {"978123,25", ',', 978123.25},
      {"-12,5e+1", ',', -125}, {"1e-400", '.', 0},
      {"0", '.', 0},           {"1e-999", '.', 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty optional equals no number, so a refused text fails here too.
    EXPECT_EQ(ParseStrictNumber(c.text, c.separator), c.expected);
  }
}

// The placeholders that tables use for "no value" and the texts that the point file's own rule
// reads as a number although nobody wrote one.
TEST(ParseStrictNumber, RefusesWhatIsNotWrittenAsANumber) {
  // The separator decides: "1,5" is refused under a point and "1.5" under a comma. Overflow, as in
  // 1e500, is refused and does not become infinity.
  const struct {
    const char* text;
    char separator;
  } cases[] = {
      {"", '.'},      {".", '.'},      {"-.", '.'},       {"+.", '.'},  {"1e", '.'},
      {"1e-", '.'},   {"1E+", '.'},    {"e5", '.'},       {"inf", '.'}, {"-INF", '.'},
      {"nan", '.'},   {"NaN", '.'},    {"+-5", '.'},      {"--5", '.'}, {" 5", '.'},
      {"5 ", '.'},    {"1.5.2", '.'},  {"1,5", '.'},      {"1.5", ','}, {"1 000", '.'},
      {"0x10", '.'},  {"5e3.5", '.'},  {"NA", '.'},       {"-", '.'},   {"*", '.'},
      {"1e500", '.'}, {"1e5000", '.'}, {"-1e-5000", '.'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(ParseStrictNumber(c.text, c.separator).has_value());
  }
}

// What the strict rule takes, the point file's rule takes with the same value, to the bit.
TEST(ParseStrictNumber, GivesTheValueOfThePointFilesRule) {
  // Edges of the double: its largest magnitude, its smallest value above zero, one just below the
  // normal range, and texts with more digits than it can hold, where both rules must round alike.
  for (const char* text : {"0.1", "978123.456789012345678", "-1.7976931348623157e308", "4.9e-324",
                           "123456789012345678901234567890", "2.2250738585072011e-308"}) {
    SCOPED_TRACE(text);
    const std::optional<double> strict = ParseStrictNumber(text, '.');
    ASSERT_TRUE(strict.has_value());
    // Compared apart from the value because 0.0 == -0.0 would hide a lost sign.
    EXPECT_EQ(std::signbit(*strict), std::signbit(*ParseLocaleNumber(text, '.')));
    EXPECT_EQ(*strict, *ParseLocaleNumber(text, '.'));
  }
}

TEST(ParseStrictInteger, ConvertsWholeNumbersUpTo2To53) {
  // Leading zeros do not mean octal: "007" is 7. The bounds are 2^53 either way, up to which a
  // double holds every whole number exactly.
  const struct {
    const char* text;
    std::int64_t expected;
  } cases[] = {
      {"0", 0},
      {"17", 17},
      {"+17", 17},
      {"-17", -17},
      {"007", 7},
      {"9007199254740992", std::int64_t{1} << 53},
      {"-9007199254740992", -(std::int64_t{1} << 53)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseStrictInteger(c.text), c.expected);
  }
}

TEST(ParseStrictInteger, RefusesAnyOtherText) {
  // The form counts, not the value: "5.0" and "1e3" are whole but refused. 9007199254740993 is
  // 2^53 + 1, the first whole number a double cannot hold.
  for (const char* text :
       {"", "+", "-", "+-5", "-+5", "--5", " 5", "5 ", "5.0", "1e3", "0x10", "$10",
        "9007199254740993", "-9007199254740993", "99999999999999999999999", "five"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseStrictInteger(text).has_value());
  }
}

}  // namespace

namespace {

// Blanks around a field are not part of its number; blanks inside it are.
TEST(ParseFieldNumber, TakesTheNumberWithoutTheBlanksAroundIt) {
  EXPECT_EQ(ParseFieldNumber(" 5", '.'), 5);
  EXPECT_EQ(ParseFieldNumber("5 ", '.'), 5);
  EXPECT_EQ(ParseFieldNumber("\t-2,5 \t", ','), -2.5);
  EXPECT_FALSE(ParseFieldNumber("1 000", '.').has_value());
  EXPECT_FALSE(ParseFieldNumber("  ", '.').has_value());
  // Only spaces and tabs are taken off in these cases; a line break is not a blank and spoils the
  // number.
  EXPECT_FALSE(ParseFieldNumber("\n5", '.').has_value());
  EXPECT_EQ(ParseFieldInteger(" 17\t"), 17);
  EXPECT_FALSE(ParseFieldInteger("1 7").has_value());
}

TEST(MissingValues, MatchesNumbersByValueAndTextsByText) {
  const MissingValues missing({"NA", "-9999", "*", "1e400x"}, '.');
  // "-99990e-1" is -9999 and matches by value, while "-9999,0" is no number under a decimal point.
  // Texts match in their exact case, so "na" is not "NA".
  const struct {
    const char* field;
    const char* placeholder;  // nullptr: no match
  } cases[] = {
      {"-9999", "-9999"},    {"-9999.0", "-9999"},
      {"-9999.00", "-9999"}, {"-9.999e3", "-9999"},
      {"-9999e0", "-9999"},  {"-99990e-1", "-9999"},
      {" -9999 ", "-9999"},  {"NA", "NA"},
      {" NA", "NA"},         {"*", "*"},
      {"na", nullptr},       {"9999", nullptr},
      {"-9999.5", nullptr},  {"-9999,0", nullptr},
      {"", nullptr},         {"1e400x", "1e400x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string* match = missing.Match(c.field);
    if (c.placeholder == nullptr) {
      EXPECT_EQ(match, nullptr);
    } else {
      ASSERT_NE(match, nullptr);
      // The match is the placeholder as it was listed, not the field's own spelling: "-9999.0"
      // gives "-9999".
      EXPECT_EQ(*match, c.placeholder);
    }
  }
  // Under a decimal comma the placeholders are numbers of the table's own writing.
  const MissingValues comma({"-9999", "0"}, ',');
  EXPECT_NE(comma.Match("-9999,00"), nullptr);
  // Minus zero equals zero by value, so "-0" finds the placeholder "0".
  EXPECT_NE(comma.Match("-0"), nullptr);
  EXPECT_EQ(comma.Match("-9999.00"), nullptr);
}

}  // namespace
