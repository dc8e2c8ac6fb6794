/*
 * Checks how table text is split into a header and rows. The delimiter is told from the header,
 * and each row carries its fields, the line it starts on and, if it is malformed, the reason. The
 * tests fix which faults stay with their row and which end the reading: a bad row is kept with its
 * reason, while a missing or malformed header or an unclosed quote throws a TableError.
 */
#include "import/table_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_files.h"

namespace {

const std::string kData = TOVREL_TEST_DATA;

using Fields = std::vector<std::string>;

// In "\"x,y\";b;c" the quoted comma does not count, so two semicolons win against none. A header
// without any separator, such as "name", falls back to whitespace.
TEST(DetectDelimiter, TakesTheMostFrequentOutsideQuotes) {
  const struct {
    const char* header;
    TableDelimiter expected;
  } cases[] = {
      {"a,b,c", TableDelimiter::kComma},           {"a;b;c", TableDelimiter::kSemicolon},
      {"a\tb\tc", TableDelimiter::kTab},           {"a b  c", TableDelimiter::kWhitespace},
      {"\"x,y\";b;c", TableDelimiter::kSemicolon},  // the comma is inside quotes
      {"a;b,c", TableDelimiter::kComma},            // a tie goes to the comma
      {"name", TableDelimiter::kWhitespace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(DetectDelimiter(c.header), c.expected);
  }
}

TEST(ReadTable, ReadsQuotedFieldsAfterRfc4180AndCountsTheirLines) {
  const Table table = ReadTable(ReadBytes(kData + "/import_quoted_names.csv"));
  EXPECT_EQ(table.delimiter, TableDelimiter::kComma);
  EXPECT_EQ(table.header, (Fields{"Station", "Longitude", "Latitude", "Height_m", "Gravity_mGal"}));
  ASSERT_EQ(table.rows.size(), 5u);
  EXPECT_EQ(table.rows[1].fields[0], "Hill, north");
  EXPECT_EQ(table.rows[2].fields[0], "The \"Old\" Mill");
  EXPECT_EQ(table.rows[3].fields, (Fields{"Two\nlines", "21.5", "10", "-12", "978100"}));
  const std::size_t lines[] = {2, 3, 4, 5, 7};
  for (std::size_t i = 0; i < table.rows.size(); ++i) EXPECT_EQ(table.rows[i].line, lines[i]);
}

TEST(ReadTable, DropsTheByteOrderMarkAndReadsSemicolonsWithCrLf) {
  const Table table = ReadTable(ReadBytes(kData + "/import_bom_semicolons_crlf.csv"));
  EXPECT_EQ(table.delimiter, TableDelimiter::kSemicolon);
  EXPECT_EQ(table.header, (Fields{"name", "lon", "lat", "h", "g"}));
  ASSERT_EQ(table.rows.size(), 2u);  // the blank line is no row
  EXPECT_EQ(table.rows[0].fields, (Fields{"A1", "22", "-20", "1500", "978500.5"}));
  // The blank line gives no row but still counts, so numbers match what an editor shows.
  EXPECT_EQ(table.rows[1].line, 4u);
}

TEST(ReadTable, SplitsABlankSeparatedTableAtRunsOfBlanks) {
  const Table table = ReadTable(ReadBytes(kData + "/import_blank_separated.txt"));
  EXPECT_EQ(table.delimiter, TableDelimiter::kWhitespace);
  EXPECT_EQ(table.header, (Fields{"east", "north", "height", "anomaly"}));
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[1].fields, (Fields{"510", "610", "11", "-2"}));
  EXPECT_EQ(ReadTable("a b\n\"two words\" 5\n").rows[0].fields, (Fields{"two words", "5"}));
}

TEST(ReadTable, KeepsEmptyFieldsAndMarksRowsOfAnotherCount) {
  // The line ",," is a row of three empty fields, unlike a blank line, and "4" keeps its single
  // field without padding.
  const Table table = ReadTable("a,b,c\n1,,3\n4\n,,\nx, y ,\" z \"\n5,6,7,8\n");
  ASSERT_EQ(table.rows.size(), 5u);
  EXPECT_EQ(table.rows[0].fields, (Fields{"1", "", "3"}));
  EXPECT_EQ(table.rows[1].fields, (Fields{"4"}));
  EXPECT_EQ(table.rows[1].malformed, "1 fields where the header has 3");
  EXPECT_EQ(table.rows[2].fields, (Fields{"", "", ""}));
  EXPECT_EQ(table.rows[2].malformed, "");
  EXPECT_EQ(table.rows[4].malformed, "4 fields where the header has 3");
  // A reason of the record itself comes first.
  EXPECT_EQ(ReadTable("a,b\n\"1\"x,2,3\n").rows[0].malformed,
            "text after the closing quote of field 1");
  // Blanks around an unquoted field go; inside quotes they stay.
  EXPECT_EQ(table.rows[3].fields, (Fields{"x", "y", " z "}));
}

TEST(ReadTable, RejectsATableWithoutHeaderOrWithAnOpenQuote) {
  EXPECT_THROW(ReadTable(""), TableError);
  // After the byte order mark only blank lines remain, so there is no header.
  EXPECT_THROW(ReadTable("\xEF\xBB\xBF \n\n"), TableError);
  try {
    ReadTable("a,b\n1,2\n\"open,3\n4,5\n");
    FAIL() << "no error";
  } catch (const TableError& error) {
    EXPECT_STREQ(error.what(), "line 3: a quoted field is not closed");
  }
  try {
    // The same fault that merely marks a data row is an error in the header.
    ReadTable("a,\"b\"c\n1,2\n");
    FAIL() << "no error";
  } catch (const TableError& error) {
    EXPECT_STREQ(error.what(),
                 "line 1: the header row is malformed (text after the closing quote of field 2)");
  }
}

// Text after a closing quote was glued onto the field ("500000"e3 read as 5e8); now the row
// says why it is not one, and the rows after it read as ever.
TEST(ReadTable, KeepsMalformedRowsWithTheirReason) {
  // The quote in 5"0 must not open a quoted field, or it would swallow the row "3,4" after it.
  const Table table = ReadTable("x,y\n\"500000\"e3,1\n5\"0,2\n3,4\n");
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].malformed, "text after the closing quote of field 1");
  EXPECT_EQ(table.rows[1].malformed, "a double quote inside the unquoted field 1");
  EXPECT_EQ(table.rows[2].malformed, "");
  EXPECT_EQ(table.rows[2].fields, (Fields{"3", "4"}));
}

}  // namespace
