/*
 * Checks the hint that points users to --decimal-separator when rows fail because of decimal
 * commas. The first test pins which fields count as such numbers; the second sends small tables
 * through ReadTable and ImportStations, then compares the hint's whole text.
 */
#include "import/import_hints.h"

#include <gtest/gtest.h>

#include <string>

#include "import/station_import.h"
#include "import/table_reader.h"

namespace {

TEST(HoldsDecimalComma, TakesNumbersWithACommaAndNoPoint) {
  const struct {
    // With ',' as the separator, "10,5" already reads as a number, so it is no sign of a wrong
    // option.
    const char* field;
    char separator;
    bool expected;
  } cases[] = {
      {"10,533288", '.', true}, {"-1,5e3", '.', true},   {"+0,5", '.', true},
      {"10,5", ',', false},     {"1.000,5", '.', false}, {"1,2,3", '.', false},
      {"abc,d", '.', false},    {",", '.', false},       {"12", '.', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(HoldsDecimalComma(c.field, c.separator), c.expected);
  }
}

// The hint comes once for all such rows; a comma-separated table cannot take a decimal comma.
TEST(DecimalCommaHint, NamesTheOptionOnceForAllRowsWithADecimalComma) {
  ImportOptions options;
  options.x = "x";
  options.y = "y";
  options.faa = "faa";
  options.nte = "nte";
  const struct {
    const char* table;
    const char* hint;
  } cases[] = {
      {"x;y;faa;nte\n1;2;3;4\n1,5;2;3;4\n7;8;oops;4\n2;2,5;3,25;4\n",
       "2 rows left out hold numbers with a decimal comma and no point (the first: line 3, "
       "'1,5' in x); try --decimal-separator ,"},
      {"x,y,faa,nte\n1,2,\"3,5\",4\n",
       "1 row left out holds a number with a decimal comma and no point (the first: line 2, "
       "'3,5' in faa); --decimal-separator , reads them in a table separated by semicolons or "
       "tabs, not in this comma-separated one"},
      {"x;y;faa;nte\n1;2;3;4\n7;8;oops;4\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const Table table = ReadTable(c.table);
    EXPECT_EQ(DecimalCommaHint(ImportStations(table, options), table.delimiter), c.hint);
  }
}

}  // namespace
