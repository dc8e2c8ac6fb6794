/*
 * Pins the CSV rules from both sides: CsvField writes one field, CsvReader takes records from a
 * text one at a time, and ReadCsvLine reads a single line. Faults are reported in three ways.
 * CsvReader marks a record with a misplaced quote as malformed and goes on, but throws CsvError
 * when a quoted field never closes; ReadCsvLine just returns false for either.
 */
#include "tables/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

// Calls Next until it returns false and keeps a copy of each record, as the same object is filled
// again every time. A CsvError passes through and the records read so far are lost, so the test of
// an unclosed quote drives the reader itself.
std::vector<CsvRecord> ReadAll(std::string_view text, char delimiter, bool trimBlanks) {
  CsvReader reader(text, delimiter, trimBlanks);
  std::vector<CsvRecord> records;
  CsvRecord record;
  while (reader.Next(record)) records.push_back(record);
  return records;
}

// A field is quoted when it holds the delimiter in use, a double quote, a CR or an LF, and quotes
// inside it are doubled. So a;b stays bare between commas but not between semicolons. Outer blanks
// do not cause quoting.
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  const struct {
    const char* text;
    char delimiter;
    const char* expected;
  } cases[] = {
      {"plain", ',', "plain"},
      {"a,b", ',', "\"a,b\""},
      {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
      {"two\nlines", ',', "\"two\nlines\""},
      {"cr\r", ',', "\"cr\r\""},
      {"", ',', ""},
      {"a\r\nb", ',', "\"a\r\nb\""},
      {"a;b", ',', "a;b"},
      {"a;b", ';', "\"a;b\""},
      {" padded ", ',', " padded "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CsvField(c.text, c.delimiter), c.expected);
  }
}

// Whatever the writer writes, the reader reads back as it was.
TEST(CsvReader, ReadsBackWhatCsvFieldWrote) {
  const Fields fields{"plain", "a,b", "say \"hi\"", "two\r\nlines", "lone\rcr", "", " padded "};
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + CsvField(fields[i]);
  text += "\r\nnext\r\n";
  // Trimming must be off here: ' padded ' was written without quotes and would lose its blanks.
  const std::vector<CsvRecord> records = ReadAll(text, ',', false);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields, fields);
  EXPECT_EQ(records[0].malformed, "");
  EXPECT_EQ(records[1].fields, Fields{"next"});
  EXPECT_EQ(records[1].line, 4u);  // the CR LF and the lone CR inside the quotes are lines too
}

TEST(CsvReader, EndsARecordAtLfCrLfAndALoneCr) {
  const std::vector<CsvRecord> records = ReadAll("a,b\rc,d\r\ne,f\n\n\rg,h", ',', false);
  ASSERT_EQ(records.size(), 4u);
  const Fields expected[] = {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}};
  const std::size_t lines[] = {1, 2, 3, 6};
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].fields, expected[i]);
    EXPECT_EQ(records[i].line, lines[i]);
  }
}

// The faults that showed in hostile station tables: text glued to a quoted number made another
// number ("500000"e3 read as 5e8, "5400000"1 as 54000001).
TEST(CsvReader, MarksTextAfterAClosingQuoteOrAQuoteInsideAFieldAsMalformed) {
  // Fields are numbered from 1. Trimming is on, yet the blank in '"a" b' does not excuse the b,
  // since only blanks may stand between a closing quote and the delimiter.
  const struct {
    const char* text;
    char delimiter;
    const char* malformed;
  } cases[] = {
      {"1,\"500000\"e3,3", ',', "text after the closing quote of field 2"},
      {"\"5400000\"1,2", ',', "text after the closing quote of field 1"},
      {"1,50\"0,3", ',', "a double quote inside the unquoted field 2"},
      {"1;\"a\" b;3", ';', "text after the closing quote of field 2"},
      {"1 \"a\"b 3", kCsvBlanks, "text after the closing quote of field 2"},
      {"1 a\"b 3", kCsvBlanks, "a double quote inside the unquoted field 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<CsvRecord> records =
        ReadAll(std::string(c.text) + "\nnext\n", c.delimiter, true);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].malformed, c.malformed);
    EXPECT_EQ(records[1].fields, Fields{"next"});  // the next record is read as ever
    EXPECT_EQ(records[1].malformed, "");
  }
}

TEST(CsvReader, TrimsBlanksAroundFieldsOnlyWhenAsked) {
  // Trimming stops at the quotes: the blanks around " z " go, those inside stay.
  EXPECT_EQ(ReadAll(" x , y ,\" z \" , \"q\"\n", ',', true)[0].fields,
            (Fields{"x", "y", " z ", "q"}));
  EXPECT_EQ(ReadAll(" x , y \n", ',', false)[0].fields, (Fields{" x ", " y "}));
  EXPECT_EQ(ReadAll("a\tb c\t d\n", '\t', true)[0].fields, (Fields{"a", "b c", "d"}));
  // With kCsvBlanks a run of spaces and tabs is one delimiter, and blanks at either end of the
  // line make no empty field.
  EXPECT_EQ(ReadAll("  a  \"two words\"\t5  \n", kCsvBlanks, true)[0].fields,
            (Fields{"a", "two words", "5"}));
}

TEST(CsvReader, SkipsBlankLinesAndTheByteOrderMark) {
  const std::vector<CsvRecord> records = ReadAll("\xEF\xBB\xBFh1,h2\n\n   \n,\n", ',', true);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields, (Fields{"h1", "h2"}));
  EXPECT_EQ(records[1].fields, (Fields{"", ""}));  // a lone delimiter is two empty fields
  EXPECT_EQ(records[1].line, 4u);
  EXPECT_EQ(ReadAll("\"\"\n", ',', true)[0].fields, Fields{""});  // a quoted empty field is one
}

TEST(CsvReader, RefusesAQuoteThatNeverCloses) {
  CsvReader reader("a,b\n1,2\n\"open,3\n4,5\n", ',', true);
  CsvRecord record;
  ASSERT_TRUE(reader.Next(record));
  ASSERT_TRUE(reader.Next(record));
  try {
    reader.Next(record);
    FAIL() << "no error";
  } catch (const CsvError& error) {
    EXPECT_STREQ(error.what(), "line 3: a quoted field is not closed");
  }
}

TEST(ReadCsvLine, ReadsOneWellFormedRecordOfALine) {
  // A CR is allowed inside quotes. The byte order mark stays in the field here, whereas CsvReader
  // drops it at the start of its text. Its literal is split from the 1 because a hex escape would
  // take that digit in.
  const struct {
    const char* line;
    Fields expected;
  } cases[] = {
      {"1,,\"a,b\",\" x \"", {"1", "", "a,b", " x "}},
      {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}},
      {"\"in\rside\",2", {"in\rside", "2"}},
      {"\xEF\xBB\xBF"
       "1,2",
       {"\xEF\xBB\xBF"
        "1",
        "2"}},  // a mark inside the text is text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Fields fields;
    ASSERT_TRUE(ReadCsvLine(c.line, ',', fields));
    EXPECT_EQ(fields, c.expected);
  }
}

TEST(ReadCsvLine, RefusesWhatIsNotOneWellFormedRecord) {
  // Outside quotes any line end is refused, even a final CR with nothing after it, so the caller
  // must strip line ends first. The empty line is refused as well, as it holds no record.
  for (const char* line : {"", "1,\"open", "1,\"a\"b", "1,a\"b", "1,2\r3,4", "1,2\r", "1\n2"}) {
    SCOPED_TRACE(line);
    Fields fields;
    EXPECT_FALSE(ReadCsvLine(line, ',', fields));
  }
}

}  // namespace
