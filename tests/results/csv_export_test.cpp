/*
 * Checks the CSV writer, and the sidecar of column types beside it, by writing real files and
 * comparing their bytes with literal text. The cases share one worked point and its result, and in
 * the fixture they go through a helper that opens, writes, closes and reads back a file. Closing
 * comes before reading, because buffered bytes, and any error in writing them, may only surface at
 * the close. Apart from the exact rows, the tests cover numbers that must survive the round trip
 * bit for bit, a locale with a decimal comma, quoted station names and a device with no space.
 */
#include "results/csv_export.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "files/file_error.h"
#include "results/csv_types.h"
#include "tests/comma_numeric_locale.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] =
    "point,x,y,nte,faa,pom,disk_nte,disk_faa,disk_pom,ring_nte,ring_faa,ring_pom,d,disk_n,ring_n,"
    "passed,se_d,status\r\n";

// The point and estimate of the worked example. Its standard error, sqrt(5/512) = 0.0988..., stands
// in as 0.125 (1/8), a value whose shortest text is short and exact.
const PointRecord kExamplePoint = {0, 0, 17, 1, 10, 2};
// In the order of the CSV's columns: three disk means, three ring means, d, the two counts, passed
// and se_d. The status is no value here; the writer derives it.
const DiskRingResult kExampleResult = {2, 12, 2, 6, 23, 3.5, 2.375, 2, 2, true, 0.125};

class CsvExportTest : public testing::Test {
 protected:
  // A whole CSV: the header and the given rows.
  std::string Written(const std::vector<std::pair<PointRecord, DiskRingResult>>& rows) {
    const fs::path path = folder_ / "out.csv";
    std::optional<ResultFile> file = OpenResultFile(path.string());
    if (!file) {
      // ASSERT_TRUE returns without a value, which a function returning a string can't do, so the
      // failure is recorded by hand and an empty text goes back to the caller.
      ADD_FAILURE() << "cannot open " << path;
      return {};
    }
    WriteCsvHeader(*file);
    for (const auto& [point, result] : rows) WriteCsvRow(*file, point, result);
    CloseResultFile(*file);
    return ReadBytes(path);
  }

  // Must stay declared before folder_, whose initializer calls testFolder_.Path(); members are
  // initialized in the order of their declaration.
  TestFolder testFolder_{"tovrel_csv"};
  const fs::path folder_ = testFolder_.Path();
};

// The seventeen fields of a row without its CR LF.
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Splits at every comma and knows nothing of quotes, so it suits only rows without a quoted
  // station name. Empty fields are kept: "a,,b" gives "a", "" and "b". The text after the last
  // comma is added after the loop.
  for (std::size_t comma; (comma = row.find(',', start)) != std::string::npos; start = comma + 1) {
    fields.push_back(row.substr(start, comma - start));
  }
  fields.push_back(row.substr(start));
  return fields;
}

// The sidecar of column types names one type for every column of the header, in its order.
TEST(CsvTypes, NameATypeForEveryColumnOfTheHeader) {
  const TestFolder folder("csv_types");
  // wholePoints turns the point column from Real to Integer64, station puts a String second, and
  // field appends six types after that of status.
  const struct {
    bool station;
    bool field;
    bool wholePoints;
    const char* types;
  } cases[] = {
      {false, false, true,
       "\"Integer64\",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\","
       "\"Real\",\"Real\",\"Real\",\"Integer\",\"Integer\",\"Integer(Boolean)\",\"Real\",\"String\"\r\n"},
      {true, true, false,
       "\"Real\",\"String\",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\","
       "\"Real\",\"Real\",\"Real\",\"Real\",\"Integer\",\"Integer\",\"Integer(Boolean)\",\"Real\","
       "\"String\",\"Real\",\"Real\",\"Integer\",\"Real\",\"Real\",\"String\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.types);
    const std::string csv = (folder.Path() / "out.csv").string();
    std::optional<ResultFile> file = OpenResultFile(csv);
    ASSERT_TRUE(file);
    WriteCsvHeader(*file, c.station, c.field);
    CloseResultFile(*file);
    const std::string header = ReadBytes(csv);
    const std::vector<std::string> columns = CsvHeaderColumns(c.station, c.field);
    std::string joined;
    for (const std::string& name : columns) joined += (joined.empty() ? "" : ",") + name;
    // Ties the list of column names, from which the types are made, to the header really written;
    // otherwise the types could match the list and still be shifted against the CSV.
    EXPECT_EQ(header, joined + "\r\n");
    EXPECT_EQ(WriteCsvTypes(csv, columns, c.wholePoints), (folder.Path() / "out.csvt").string());
    EXPECT_EQ(ReadBytes(folder.Path() / "out.csvt"), c.types);
  }
  EXPECT_TRUE(IsWholePointNumber(-17));
  EXPECT_TRUE(IsWholePointNumber(1e15));
  EXPECT_FALSE(IsWholePointNumber(2.5));
  // 1e19 is whole but above the largest 64-bit signed integer, about 9.22e18, so an Integer64
  // column could not hold it.
  EXPECT_FALSE(IsWholePointNumber(1e19));
  EXPECT_FALSE(IsWholePointNumber(std::numeric_limits<double>::quiet_NaN()));
  // The folder "no" was never created, so the sidecar can't be opened.
  EXPECT_THROW(WriteCsvTypes((folder.Path() / "no" / "out.csv").string(), {}, true), FileError);
}

}  // namespace

TEST_F(CsvExportTest, WritesHeaderAndRows) {
  const struct {
    const char* name;
    PointRecord point;
    DiskRingResult result;
    const char* expectedRow;
  } cases[] = {
      {"worked example", kExamplePoint, kExampleResult,
       "17,0,0,1,10,2,2,12,2,6,23,3.5,2.375,2,2,1,0.125,ok\r\n"},
      {"passed without a standard error",
       {500000.25, -5400000.5, 3, -1.5, 1e-7, 1e21},
       {2, 12, 2, 6, 23, 3.5, 2.375, 1, 2, true, std::nullopt},
       "3,500000.25,-5400000.5,-1.5,1e-07,1e+21,2,12,2,6,23,3.5,2.375,1,2,1,,ok\r\n"},
      {"failed its minimum: no means, no d, the true counts",
       kExamplePoint,
       {0, 0, 0, 0, 0, 0, 0, 2, 2, false, std::nullopt},
       "17,0,0,1,10,2,,,,,,,,2,2,0,,below_minimum\r\n"},
      {"undefined: as below its minimum, with its own status",
       kExamplePoint,
       {0, 0, 0, 0, 0, 0, 0, 7, 3, false, std::nullopt, true},
       "17,0,0,1,10,2,,,,,,,,7,3,0,,undefined\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written({{c.point, c.result}}), std::string(kHeader) + c.expectedRow);
  }
}

TEST_F(CsvExportTest, NumbersReadBackBitIdentical) {
  const double values[] = {0.1 + 0.2,
                           1.0 / 3,
                           -2.6700000000000004,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::min(),
                           123456789012.5};
  std::vector<std::pair<PointRecord, DiskRingResult>> rows;
  for (const double v : values) {
    rows.push_back({{v, v, v, v, v, v}, {v, v, v, v, v, v, v, 5, 6, true, v}});
  }
  const std::string written = Written(rows);
  // Skips the header line; start then stands at the first character of a row and moves past each
  // CR LF in turn.
  std::size_t start = written.find("\r\n") + 2;
  for (const double v : values) {
    SCOPED_TRACE(v);
    const std::size_t end = written.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::vector<std::string> fields = Fields(written.substr(start, end - start));
    start = end + 2;
    ASSERT_EQ(fields.size(), 18u);
    // The columns that hold v. Left out are 13 and 14, the counts 5 and 6, then 15, passed, and
    // 17, the status text.
    for (const std::size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16}) {
      double back = 0;
      const auto [ptr, error] =
          std::from_chars(fields[i].data(), fields[i].data() + fields[i].size(), back);
      EXPECT_EQ(error, std::errc()) << fields[i];
      // from_chars stops without an error at the first character that doesn't fit, so the end
      // pointer must show that the whole field was read.
      EXPECT_EQ(ptr, fields[i].data() + fields[i].size()) << fields[i];
      EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << fields[i];
    }
  }
}

TEST_F(CsvExportTest, PointStaysTheDecimalMarkUnderACommaLocale) {
  const CommaNumericLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // With a decimal comma 12.5 would become 12,5 and split into two fields, shifting every later
  // column.
  EXPECT_EQ(Written({{{0, 0, 17, 1, 12.5, 2}, kExampleResult}}),
            std::string(kHeader) + "17,0,0,1,12.5,2,2,12,2,6,23,3.5,2.375,2,2,1,0.125,ok\r\n");
}

// With a station map the station's name follows the point number, quoted as RFC 4180 asks when
// it holds a comma, a quote or a line end.
TEST_F(CsvExportTest, WritesTheStationColumn) {
  const fs::path path = folder_ / "stations.csv";
  std::optional<ResultFile> file = OpenResultFile(path.string());
  ASSERT_TRUE(file.has_value());
  WriteCsvHeader(*file, true);
  const std::string names[] = {"GS0117", "Kuruman, \"north\" 2", "", "line\nbreak"};
  for (const std::string& name : names) WriteCsvRow(*file, kExamplePoint, kExampleResult, &name);
  CloseResultFile(*file);
  // Begins with the comma that ends the station field, so the empty name gives "17,,0,0" with no
  // quotes.
  const std::string rest = ",0,0,1,10,2,2,12,2,6,23,3.5,2.375,2,2,1,0.125,ok\r\n";
  EXPECT_EQ(ReadBytes(path),
            "point,station,x,y,nte,faa,pom,disk_nte,disk_faa,disk_pom,ring_nte,ring_faa,ring_pom,d,"
            "disk_n,ring_n,passed,se_d,status\r\n17,GS0117" +
                rest + "17,\"Kuruman, \"\"north\"\" 2\"" + rest + "17," + rest +
                "17,\"line\nbreak\"" + rest);
}

// The same failure and text as the result file's, at the close of a short CSV or amid the rows
// of a long one.
TEST(CsvExportWriteFailure, FullDeviceIsReported) {
  // On Linux this device opens normally, but writes to it fail with "No space left on device".
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
  for (const int rows : {0, 100000}) {
    SCOPED_TRACE(rows);
    std::optional<ResultFile> file = OpenResultFile("/dev/full");
    ASSERT_TRUE(file.has_value());
    std::string message;
    // Declared outside the try so that it is still readable after the exception; a row that throws
    // is not counted.
    int written = 0;
    try {
      WriteCsvHeader(*file);
      for (; written < rows; ++written) WriteCsvRow(*file, kExamplePoint, kExampleResult);
      CloseResultFile(*file);
    } catch (const ResultFileWriteError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, "Error by writing file /dev/full: No space left on device");
    // With 100000 rows the error must come before the last row is written, not only at the close.
    // With 0 rows the bound is 1, so the check holds trivially and the message alone decides.
    EXPECT_LT(written, std::max(rows, 1));
  }
}
