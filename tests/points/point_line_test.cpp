/*
 * Checks how one line of text becomes a point of six numbers. The tests cover the separators, the
 * quoting rules, the choice of columns, the reason given for an unusable line, and the telling of
 * headings from data. The decimal separator is passed along with the line because it decides
 * whether a comma divides fields or belongs to a number. ParsePointLine and ParsePointLineOrFault
 * are run on the same input and must agree, and the tables pair each line with its outcome.
 */
#include "points/point_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Indexes count from zero and stand in the order x, y, point, nte, faa, pom, so 0 is column A and
// 5 is column F.
constexpr Columns kColumnsAToF = {0, 1, 2, 3, 4, 5};

// Where usable is false, expected is not looked at and the tables leave it as {}.
struct LineCase {
  std::string line;
  char decimalSeparator;
  bool usable;
  PointRecord expected;
};

void ExpectParses(const LineCase& c, const Columns& columns) {
  PointRecord record;
  const bool usable = ParsePointLine(c.line, c.decimalSeparator, columns, record);
  EXPECT_EQ(usable, c.usable);
  // The numbers are compared only if the line was both expected to parse and did; a wrong verdict
  // is reported once, by the check above, and not six times more.
  if (usable && c.usable) {
    EXPECT_EQ(record.x, c.expected.x);
    EXPECT_EQ(record.y, c.expected.y);
    EXPECT_EQ(record.point, c.expected.point);
    EXPECT_EQ(record.nte, c.expected.nte);
    EXPECT_EQ(record.faa, c.expected.faa);
    EXPECT_EQ(record.pom, c.expected.pom);
  }
}

TEST(ParsePointLine, ReadsTheLinesOfBothSeparators) {
  const PointRecord oneToSix{1, 2, 3, 4, 5, 6};
  // Blanks, tabs and semicolons separate under both decimal separators, a comma only under the
  // point. So "1,5 2,5 3 4 5 6" holds eight fields under '.', of which the first six are taken,
  // while "1,2,3,4,5,6" is a single field under ','. Grouped digits as in "1.000,5" are refused.
  // Lines with a NUL are built with an explicit length, since a plain literal would end there. The
  // no-break space line still has six fields and fails because its first one is no number.
  const LineCase cases[] = {
      {"1 2 3 4 5 6", '.', true, oneToSix},
      {"1;2;3;4;5;6", '.', true, oneToSix},
      {"1,2,3,4,5,6", '.', true, oneToSix},
      {"1\t2\t3\t4\t5\t6", '.', true, oneToSix},
      {"1\t2\t3\t4\t5\t6", ',', true, oneToSix},
      {"1;;2;3;4;5;6", '.', true, oneToSix},
      {"  1 ;2; 3;4 ;5;6 ;\t", '.', true, oneToSix},
      {"1,2,3,4,5,6", ',', false, {}},
      {"1,5;2,5;3;4;5;6", ',', true, {1.5, 2.5, 3, 4, 5, 6}},
      {"1.5 2 3 4 5 6", ',', false, {}},
      {"1,5 2,5 3 4 5 6", '.', true, {1, 5, 2, 5, 3, 4}},
      {"1.000,5 2 3 4 5 6", ',', false, {}},
      {"", '.', false, {}},
      {" \t ; ", '.', false, {}},
      {"x y point nte faa pom", '.', false, {}},
      {"1 2 3 4 5", '.', false, {}},
      {"P12 2 3 4 5 6", '.', false, {}},
      {"1 2 3 4 5 6 heading-like text after", '.', true, oneToSix},
      {"\"1\" \"2\" 3 4 5 \"6\"", '.', true, oneToSix},
      {"\"1 5\" 2 3 4 5 6", '.', false, {}},
      {"\"1\"2 3 4 5 6", '.', true, oneToSix},  // a quoted part and the text after it: two fields
      {std::string("1 2 3 4 5 6", 11) + std::string("\0 7", 3), '.', true, oneToSix},
      {std::string("1 2 3\0 4 5 6", 12), '.', false, {}},  // fields after a NUL are not seen
      {"\xEF\xBB\xBF"
       "1 2 3 4 5 6",
       '.',
       false,
       {}},  // U+FEFF inside the text is a character
      {"1\xC2\xA0"
       "2 3 4 5 6 7",
       '.',
       false,
       {}},  // a no-break space separates nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line + " with '" + c.decimalSeparator + "'");
    ExpectParses(c, kColumnsAToF);
  }
}

TEST(ParsePointLine, ChoosesTheNamedColumns) {
  // At least six fields are needed even when the chosen columns all lie within fewer, as {0, 1, 0,
  // 1, 0, 1} on five fields shows. Beyond that only the chosen fields count: the "x" in sixth
  // place spoils the line for column 5 but not for column 6. Index 25 reaches column Z.
  const struct {
    Columns columns;
    const char* line;
    bool usable;
    PointRecord expected;
  } cases[] = {
      {{5, 4, 3, 2, 1, 0}, "1 2 3 4 5 6", true, {6, 5, 4, 3, 2, 1}},
      {{0, 0, 2, 3, 4, 5}, "1 2 3 4 5 6", true, {1, 1, 3, 4, 5, 6}},  // same column twice
      {{0, 1, 2, 3, 4, 6}, "1 2 3 4 5 6", false, {}},                 // column G of six fields
      {{0, 1, 2, 3, 4, 6}, "1 2 3 4 5 6 7", true, {1, 2, 3, 4, 5, 7}},
      {{0, 1, 2, 3, 4, -1}, "1 2 3 4 5 6", false, {}},  // no column chosen
      {{0, 1, 0, 1, 0, 1}, "1 2 3 4 5", false, {}},     // fewer than six fields
      {{0, 1, 2, 3, 4, 25},
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26",
       true,
       {1, 2, 3, 4, 5, 26}},
      {{0, 1, 2, 3, 4, 5}, "1 2 3 4 5 x 7", false, {}},  // a chosen field that is no number
      {{0, 1, 2, 3, 4, 6}, "1 2 3 4 5 x 7", true, {1, 2, 3, 4, 5, 7}},  // an unchosen one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ExpectParses({c.line, '.', c.usable, c.expected}, c.columns);
  }
}

TEST(ParsePointLine, ReadsLongLines) {
  // Long runs of separators before and after the fields must neither use up a fixed buffer nor
  // count as empty fields.
  const std::string separators(5000, ';');
  ExpectParses({separators + "1 2 3 4 5 6" + separators + "7", '.', true, {1, 2, 3, 4, 5, 6}},
               kColumnsAToF);
  // The 1 stands at the 3001st decimal place, so the exponent 3001 brings the value back to
  // exactly 1. Taking the exponent apart from the digits would overflow a double, and cutting the
  // digits short would give 0.
  const std::string longOne = "0." + std::string(3000, '0') + "1e3001";
  ExpectParses({"1 2 3 4 5 " + longOne, '.', true, {1, 2, 3, 4, 5, 1}}, kColumnsAToF);
}

// The parse tells why a line is not a point; the line is unusable exactly when it names a fault.
TEST(ParsePointLineOrFault, NamesWhyALineIsNoPoint) {
  // The count of fields is judged before their content: "x" is reported as one field too few, not
  // as a bad number. Among several bad fields the first in record order is named, so the heading
  // line blames x alone. Columns are named by letter, index 7 being H. A quoted field is shown
  // without its outer quotes and with doubled ones reduced, hence '6"'.
  const struct {
    std::string line;
    char decimalSeparator;
    Columns columns;
    std::string reason;
  } cases[] = {
      {"1 2 3 4 5 6", '.', kColumnsAToF, "a point"},
      {"x y point nte faa pom", '.', kColumnsAToF, "x 'x' is not a number"},
      {"1 2 GS0117 4 5 6", '.', kColumnsAToF, "point 'GS0117' is not a number"},
      {"1 2 12.5 4 5 6", '.', kColumnsAToF, "a point"},  // a point number need not be whole
      {"1.5 2 3 4 5 6", ',', kColumnsAToF, "x '1.5' is not a number"},
      {"1 2 3 4 5 \"6\"\"\"", '.', kColumnsAToF, "pom '6\"' is not a number"},
      {"# a comment", '.', kColumnsAToF, "only 3 fields, six are needed"},
      {"# a", '.', kColumnsAToF, "only 2 fields, six are needed"},
      {"x", '.', kColumnsAToF, "only 1 field, six are needed"},
      {" \t ; ", '.', kColumnsAToF, "no fields"},
      {"1,2,3,4,5,6", ',', kColumnsAToF, "only 1 field, six are needed"},
      {"1 2 3 4 5 6 7", '.', {0, 1, 2, 3, 4, 7}, "no column H for pom in 7 fields"},
      {"1 2 3 4 5 6", '.', {0, 1, -1, 3, 4, 5}, "no column chosen for point"},
      {"1 2 3 4 5 " + std::string(60, 'z'), '.', kColumnsAToF,
       "pom '" + std::string(40, 'z') + "...' is not a number"},
      {"1 2 3 4 5 " + std::string(39, 'z') + "\xC3\xA4z", '.', kColumnsAToF,
       "pom '" + std::string(39, 'z') + "...' is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PointRecord record;
    const PointLineFault fault =
        ParsePointLineOrFault(c.line, c.decimalSeparator, c.columns, record);
    // Quoted text is cut to 40 bytes but not inside a character. After 39 times 'z' the two bytes
    // of "\xC3\xA4" would straddle the limit, so the cut falls back to 39.
    EXPECT_EQ(DescribePointLineFault(fault), c.reason);
    // Parsing again through the plain function ties its verdict to the fault kind, so the two
    // cannot drift apart.
    EXPECT_EQ(ParsePointLine(c.line, c.decimalSeparator, c.columns, record),
              fault.kind == PointLineFault::Kind::kNone);
  }
}

TEST(IsHeadingLine, TakesOnlyLinesWithoutAnyChosenNumber) {
  // HoldsNoChosenNumber asks the same of every line, whatever its count of fields.
  const struct {
    const char* line;
    char separator;
    bool heading;
    bool noNumber;
  } cases[] = {
      {"x y point nte faa pom", '.', true, true},
      {"\"x\";\"y\";point;nte;faa;pom;remark", ',', true, true},
      {"x y 7 nte faa pom", '.', false, false},  // one chosen field is a number
      {"x y point nte faa", '.', false, true},   // five fields are no line of points at all
      {"1 2 3 4 5 6", '.', false, false},        // a point line
      {"# comment of six words here", '.', true, true},
      {"# a comment", '.', false, true},
      {"", '.', false, true},
      {"5 points", '.', false, false},
      {"0.5 x", ',', false, true},  // no number under the comma
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(IsHeadingLine(c.line, c.separator, kColumnsAToF), c.heading);
    EXPECT_EQ(HoldsNoChosenNumber(c.line, c.separator, kColumnsAToF), c.noNumber);
  }
  // Six fields leave column G empty, so the same words are no heading for these columns.
  EXPECT_FALSE(IsHeadingLine("x y point nte faa pom", '.', {0, 1, 2, 3, 4, 6}));
  // Only the chosen columns count.
  EXPECT_TRUE(HoldsNoChosenNumber("x y point nte faa pom 7", '.', {0, 1, 2, 3, 4, 5}));
  // The 7 in column G counts as soon as pom is read from there.
  EXPECT_FALSE(HoldsNoChosenNumber("x y point nte faa pom 7", '.', {0, 1, 2, 3, 4, 6}));
}

TEST(NormalizePointLine, ReducesSeparatorsToSingleSpaces) {
  // Runs of separators shrink to one space and vanish at both ends. Control characters at the
  // front go as well, the NUL included, whereas the \x7F at the end stays. Quotes give no shelter
  // here: the two spaces in "a  b" become one. The comma follows the decimal separator, so
  // "1,5;2,5" gives two numbers or four.
  const struct {
    std::string line;
    char decimalSeparator;
    std::string expected;
  } cases[] = {
      {"  1 ;2; 3;4 ;5;6 ;\t", '.', "1 2 3 4 5 6"},
      {"1,5;2,5", ',', "1,5 2,5"},
      {"1,5;2,5", '.', "1 5 2 5"},
      {std::string("\0\x01 1\x01 2\x1F \x7F", 10), '.',
       "1\x01 2\x1F \x7F"},  // inner control characters stay
      {"a\xC2\xA0\xC2\xA0"
       "b",
       '.',
       "a\xC2\xA0\xC2\xA0"
       "b"},  // no-break spaces stay
      {"\"a  b\"", '.', "\"a b\""},
      {"\t;, ", '.', ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(NormalizePointLine(c.line, c.decimalSeparator), c.expected);
  }
}

TEST(SplitPointFields, FollowsTheQuotingRules) {
  using Fields = std::vector<std::string>;
  // A field that opens with a quote runs to the next single quote, and a doubled one inside stands
  // for one character. Thus """" opens, yields one quote and closes. Text right after the closing
  // quote starts a new field, an unclosed quote runs to the end of the line, and a NUL ends the
  // line even inside quotes. An empty quoted field is kept.
  const struct {
    std::string line;
    Fields expected;
  } cases[] = {
      {"", {}},
      {"a b c", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"12\"34", {"12", "34"}},
      {"\"\" x", {"", "x"}},
      {"\"a\"\"b\" c", {"a\"b", "c"}},
      {"\"\"\"\"", {"\""}},
      {"\"open field", {"open field"}},
      {"\"open \"\" field", {"open \" field"}},
      {"a\"b c\"", {"a\"b", "c\""}},  // a quote inside a field is an ordinary character
      {"\"a\"\"", {"a\""}},
      {"\"a\"\"b\"c d", {"a\"b", "c", "d"}},
      {std::string("a b\0c d", 7), {"a", "b"}},
      {std::string("\"a\0b\" c", 7), {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitPointFields(c.line), c.expected);
  }
}

}  // namespace
