/*
 * Tests the parsers that turn option text into numbers, and the options built on them. A parser
 * gives no value unless the whole text is a number of the accepted form. The options go through
 * apply, which yields a message for a refused value and writes its target only for an accepted
 * one.
 */
#include "options/option_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(ParseNumber, TakesOnlyNumbersWrittenAsOne) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {{"2.2", 2.2}, {"-5", -5}, {"1e6", 1e6}, {"0", 0}, {".5", 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumber(c.text), c.expected);
  }
  // Spaces, a plus sign, hexadecimal and trailing text are refused, and so are inf and nan, which
  // a general parser may accept. 1e400 is well formed but exceeds the largest double, about
  // 1.8e308.
  for (const char* text : {"", " 1", "1 ", "+1", "1,5", "0x10", "inf", "nan", "1e400", "2.2km"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseNumber(text).has_value());
  }
}

TEST(ParseWholeNumber, TakesOnlyWholeNumbersInRange) {
  EXPECT_EQ(ParseWholeNumber<std::int64_t>("50000000"), 50000000);
  EXPECT_EQ(ParseWholeNumber<int>("-3"), -3);
  // This is 2^64 - 1, the largest value of the type; going through a signed integer or a double
  // would lose it.
  EXPECT_EQ(ParseWholeNumber<std::uint64_t>("18446744073709551615"), 18446744073709551615u);
  // The last text is all digits but does not fit a 32-bit int, so range is checked as well as
  // form.
  for (const char* text : {"", "1.5", "1e3", "12x", " 7", "+7", "99999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseWholeNumber<int>(text).has_value());
  }
  // A minus sign is refused for an unsigned type, not wrapped round to a huge value.
  EXPECT_FALSE(ParseWholeNumber<std::uint64_t>("-1").has_value());
}

TEST(ParseNumberList, TakesEveryItemOrNone) {
  EXPECT_EQ(ParseNumberList("1000,5000"), (std::vector<double>{1000, 5000}));
  EXPECT_EQ(ParseNumberList("0.2"), (std::vector<double>{0.2}));
  for (const char* text : {"", "1,", ",1", "1,,2", "1;2", "1, 2"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseNumberList(text).has_value());
  }
}

TEST(NumberOptions, SayWhatTheyTake) {
  std::int64_t rows = 7;
  double budget = 60;
  // The last argument is the lower limit; --seed has none, so its message names none. Both options
  // write to `rows`.
  const Option rowsOption = WholeNumberOption<std::int64_t>("--rows", "N", "rows", rows, 1);
  const Option seedOption = WholeNumberOption<std::int64_t>("--seed", "S", "seed", rows);
  const Option budgetOption = NumberOption("--budget", "S", "seconds", budget, 0);
  EXPECT_EQ(rowsOption.apply("0"), "--rows takes a whole number of at least 1, not '0'");
  EXPECT_EQ(rowsOption.apply("5x"), "--rows takes a whole number of at least 1, not '5x'");
  EXPECT_EQ(seedOption.apply("x"), "--seed takes a whole number, not 'x'");
  EXPECT_EQ(budgetOption.apply("-1"), "--budget takes a number of at least 0, not '-1'");
  EXPECT_EQ(rows, 7);
  EXPECT_EQ(budget, 60);
  EXPECT_EQ(rowsOption.apply("12"), "");
  EXPECT_EQ(budgetOption.apply("2.5"), "");
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(budget, 2.5);
}

// A refused range leaves both ends as they were.
TEST(NumberRangeOption, TakesTwoAscendingNumbers) {
  double low = 1.5;
  double high = 3.4;
  const Option range = NumberRangeOption("--range", "the range", low, high);
  // Equal ends such as "2,2" are refused too: the low end must be strictly below the high one.
  for (const char* value : {"3,2", "2,2", "2", "2,", ",3", "2,3,4", "2;3", "2, 3", "inf,3",
                            "2,nan", "+2,3"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(range.apply(value), "--range takes LO,HI, two numbers with '.' as the decimal point "
                                  "and LO below HI, not '" + std::string(value) + "'");
  }
  EXPECT_EQ(low, 1.5);
  EXPECT_EQ(high, 3.4);
  // A negative end and an exponent are fine: 2e1 is read as 20.
  EXPECT_EQ(range.apply("-1,2e1"), "");
  EXPECT_EQ(low, -1);
  EXPECT_EQ(high, 20);
}

}  // namespace
