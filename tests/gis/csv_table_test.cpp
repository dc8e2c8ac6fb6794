/*
 * Feeds short CSV texts and two hand-made records through the table code and compares the cells,
 * column positions and error messages that come out. Cells are looked up by column name where the
 * writer's order does not matter to the check, and an absent value is expected as an empty text.
 */
#include "gis/csv_table.h"

#include <gtest/gtest.h>

#include "gis/gis_error.h"
#include "results/result_format.h"

namespace {

TEST(ParseCsvTable, ReadsQuotedFieldsAndEitherLineEnd) {
  // The line ends are mixed on purpose: \r\n, a bare \n, and none after the last row. The \r\n
  // inside quotes belongs to the field and stays as written.
  const CsvTable table = ParseCsvTable(
      "point,station,x\r\n1,\"A, \"\"north\"\"\",5\n2,\"two\r\nlines\",\r\n3,,7", "t.csv");
  ASSERT_EQ(table.columns, (std::vector<std::string>{"point", "station", "x"}));
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0], (std::vector<std::string>{"1", "A, \"north\"", "5"}));
  EXPECT_EQ(table.rows[1], (std::vector<std::string>{"2", "two\r\nlines", ""}));
  EXPECT_EQ(table.rows[2], (std::vector<std::string>{"3", "", "7"}));
  EXPECT_EQ(table.Column("x"), 2u);
  EXPECT_FALSE(table.Column("X").has_value());
}

TEST(ParseCsvTable, RefusesRowsThatAreNotTheHeaders) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"a,b\r\n1,2\r\n3\r\n", "t.csv, line 3: 1 fields where the header has 2"},
      {"a,b\r\n1,2,3\r\n", "t.csv, line 2: 3 fields where the header has 2"},
      {"a,b\r\n1,\"2\r\n\r\n", "t.csv, line 2: a quoted field is not closed"},
  };
  for (const auto& c : cases) {
    try {
      ParseCsvTable(c.text, "t.csv");
      ADD_FAILURE() << c.text;
    } catch (const GisError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(CsvTableOf, HoldsTheCsvWritersTexts) {
  ResultRecord passed;
  passed.point = {100.5, 200.25, 7, 1.5, 2.5, 3.5};
  passed.result.d = 0.1;  // no exact double: the shortest text that reads back to it
  passed.result.n = 5;
  passed.result.N = 9;
  passed.passed = true;
  passed.se_d = 0.25;
  // Neither passed nor d is set, so this row shows the defaults: an empty d, while the counts are
  // still written.
  ResultRecord below;
  below.point = {1, 2, 8, 0, 0, 0};
  below.result.n = 1;
  below.result.N = 2;
  const CsvTable table = CsvTableOf({passed, below});
  ASSERT_EQ(table.columns.size(), kResultCsvColumns.size());
  for (std::size_t i = 0; i < kResultCsvColumns.size(); ++i) {
    EXPECT_EQ(table.columns[i], kResultCsvColumns[i]);
  }
  ASSERT_EQ(table.rows.size(), 2u);
  const std::size_t d = *table.Column("d");
  EXPECT_EQ(table.rows[0][d], "0.1");
  EXPECT_EQ(table.rows[0][*table.Column("se_d")], "0.25");
  EXPECT_EQ(table.rows[0][*table.Column("status")], "ok");
  EXPECT_EQ(table.rows[1][d], "");
  EXPECT_EQ(table.rows[1][*table.Column("ring_n")], "2");
  EXPECT_EQ(table.rows[1][*table.Column("status")], "below_minimum");
}

}  // namespace
