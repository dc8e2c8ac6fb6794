/*
 * Checks how column letters become six zero-based indexes, and that an option's problem text is
 * empty exactly when the value is accepted.
 */
#include "console/point_file_options.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ParseColumnLetters, TakesSixLettersOfEitherCase) {
  // A is 0 and Z is 25 in either case, and a letter may repeat: "ZzAaBb" gives 25, 25, 0, 0, 1, 1.
  const struct {
    const char* letters;
    Columns expected;
  } cases[] = {{"ABCDEF", {0, 1, 2, 3, 4, 5}},
               {"fedcba", {5, 4, 3, 2, 1, 0}},
               {"ZzAaBb", {25, 25, 0, 0, 1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    EXPECT_EQ(ParseColumnLetters(c.letters), c.expected);
  }
  // The last three are six characters long, so a check of the length alone would let them through.
  for (const char* letters : {"", "ABCDE", "ABCDEFG", "AB1DEF", "AB DEF", "ABCDE\xc3"}) {
    SCOPED_TRACE(letters);
    EXPECT_EQ(ParseColumnLetters(letters), std::nullopt);
  }
}

// A refused value leaves the columns as they were.
TEST(ColumnLettersProblem, NamesTheValueItRefuses) {
  Columns columns{5, 4, 3, 2, 1, 0};
  EXPECT_EQ(ColumnLettersProblem("ABC", columns),
            "--columns takes six letters A to Z (x, y, point, nte, faa, pom), not 'ABC'");
  EXPECT_EQ(columns, (Columns{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(ColumnLettersProblem("bcdefg", columns), "");
  EXPECT_EQ(columns, (Columns{1, 2, 3, 4, 5, 6}));
}

TEST(DecimalSeparatorProblem, TakesOnlyPointAndComma) {
  EXPECT_EQ(DecimalSeparatorProblem("."), "");
  EXPECT_EQ(DecimalSeparatorProblem(","), "");
  EXPECT_EQ(DecimalSeparatorProblem(";"),
            "--decimal-separator takes '.' or ',', not ';': the run reads its values back as "
            "text with '.', which only '.' and ',' can take");
  // Only the refusal counts here; the wording is pinned by the ';' case above.
  EXPECT_NE(DecimalSeparatorProblem(""), "");
  EXPECT_NE(DecimalSeparatorProblem(".."), "");
}

}  // namespace
