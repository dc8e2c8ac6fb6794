#include "results/result_file_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "results/csv_export.h"
#include "results/result_file.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = TOVREL_TEST_DATA;
// Holds no line end, so that a test can append "\r\n" or "\n" itself. The widths are 12, 13 and
// thirteen times 11, which gives 168 characters.
constexpr char kHeader[] =
    "        x[m]         y[m]      point  nte[mGal]  "
    "faa[mGal]        pom      p_nte      p_faa"
    "      p_pom      P_nte      P_faa      P_pom       "
    "   d          n          N";

// The fixed-width file has fifteen columns and none for passed, so this is the value the reader
// has to derive. A point counts as passed when at least one of the seven columns from p_nte to d
// is not zero. Non-zero n and N do not count: the second line of kLines has 3 and 1 there and is
// still not passed.
struct Line {
  PointRecord point;
  DiskRingResult result;
  bool passed;
};

// Values of at most three decimals, which the file keeps exactly.
const Line kLines[] = {
    {{0, 0, 17, 1, 10, 2}, {2, 12, 2, 6, 23, 3.5, 2.375, 2, 2}, true},             // worked example
    {{500100.25, 5400000.5, 18, 1.5, 11, 2}, {0, 0, 0, 0, 0, 0, 0, 3, 1}, false},  // below minimum
    {{123456789012.5, -7.125, 19, -23.456, 0, 1},
     {0.5, 0, 0, 1, 2, 0, -0.5, 7, 40},
     true},                                                         // wide x
    {{1, 2, 20, 0, 0, 0}, {0, 0, 0, -0.001, 0, 0, 0, 9, 9}, true},  // one column non-zero: passed
};

// Gives each test a folder of its own for the files that it writes and reads back.
class ResultFileReaderTest : public testing::Test {
 protected:
  // The lines written by the run's own writer.
  std::string WriteLines() {
    const std::string path = (dir_ / "result.dat").string();
    // A failed open is recorded with EXPECT_TRUE, because the ASSERT macros return without a value
    // and do not compile in a function that returns a string.
    auto file = OpenResultFile(path);
    EXPECT_TRUE(file.has_value());
    WriteResultHeader(*file);
    for (const Line& line : kLines) WriteResultLine(*file, line.point, line.result);
    // Closing writes out what is still buffered. Without it the test could read a file that lacks
    // its last lines.
    CloseResultFile(*file);
    return path;
  }

  // Must stay declared before dir_: members are initialised in the order of their declaration, and
  // dir_ takes its path from this one.
  TestFolder testFolder_{"tovrel_reader"};
  const fs::path dir_ = testFolder_.Path();
};

// Compares with exact equality, so it suits only lines whose values survive three decimals. The
// failures are not fatal, so one run shows each field that differs.
void ExpectRecord(const ResultRecord& r, const Line& line) {
  EXPECT_EQ(r.point.x, line.point.x);
  EXPECT_EQ(r.point.y, line.point.y);
  EXPECT_EQ(r.point.point, line.point.point);
  EXPECT_EQ(r.point.nte, line.point.nte);
  EXPECT_EQ(r.point.faa, line.point.faa);
  EXPECT_EQ(r.point.pom, line.point.pom);
  EXPECT_EQ(r.result.p_nte, line.result.p_nte);
  EXPECT_EQ(r.result.p_faa, line.result.p_faa);
  EXPECT_EQ(r.result.p_pom, line.result.p_pom);
  EXPECT_EQ(r.result.P_nte, line.result.P_nte);
  EXPECT_EQ(r.result.P_faa, line.result.P_faa);
  EXPECT_EQ(r.result.P_pom, line.result.P_pom);
  EXPECT_EQ(r.result.d, line.result.d);
  EXPECT_EQ(r.result.n, line.result.n);
  EXPECT_EQ(r.result.N, line.result.N);
  EXPECT_EQ(r.passed, line.passed);
  // The fixed-width format has no column for the standard error, so it must be absent here and not
  // zero.
  EXPECT_FALSE(r.se_d.has_value());
}

TEST_F(ResultFileReaderTest, ReadsBackWhatTheWriterWrote) {
  const ResultTable table = ReadResultFile(WriteLines());
  EXPECT_FALSE(table.hasSe);
  EXPECT_FALSE(table.truncated);
  // Stops the test on a wrong count, since the loop below indexes the records by the position in
  // kLines.
  ASSERT_EQ(table.records.size(), std::size(kLines));
  for (std::size_t i = 0; i < std::size(kLines); ++i) {
    SCOPED_TRACE(i);
    ExpectRecord(table.records[i], kLines[i]);
  }
}

// A stopped run's file ends with a complete line; one cut inside a line (the run killed while its
// buffer was written) reads up to the line before.
TEST_F(ResultFileReaderTest, ACutFileReadsToItsLastCompleteLine) {
  const std::string path = WriteLines();
  const std::string bytes = ReadBytes(path);
  // The search starts at the second-last byte, so it skips the newline that ends the file and
  // finds the one that ends the line before. One past that is the first byte of the last line.
  const std::size_t lastLineStart = bytes.rfind('\n', bytes.size() - 2) + 1;
  // Three places inside the last line: in its fifth column (the first four take 12 + 13 + 11 + 11
  // = 47 characters), just before the final "\n", and after a single character. The second shows
  // that a line with all its fields still counts as cut when its newline is missing.
  for (const std::size_t cut : {lastLineStart + 50, bytes.size() - 1, lastLineStart + 1}) {
    SCOPED_TRACE(cut);
    const ResultTable table = ReadResultText(bytes.substr(0, cut), path);
    EXPECT_TRUE(table.truncated);
    ASSERT_EQ(table.records.size(), std::size(kLines) - 1);
    // With four lines in kLines and the last one cut, the last record must be kLines[2]. It has to
    // be whole, not mixed with fields of the cut line.
    ExpectRecord(table.records.back(), kLines[std::size(kLines) - 2]);
  }
  // A cut exactly between two lines loses only the last line, so three records remain.
  EXPECT_EQ(ReadResultText(bytes.substr(0, lastLineStart), path).records.size(),
            std::size(kLines) - 1);
  // A header without result lines is a valid, empty table and not an error.
  EXPECT_TRUE(ReadResultText(std::string(kHeader) + "\r\n", path).records.empty());
}

TEST(ReadResultText, AcceptsLfLineEndsAndTabs) {
  // The fields are separated by single blanks and a tab, not padded to the widths of the header,
  // so the reader has to split at white space and not at fixed columns. The values count from 1 to
  // 15, which makes N equal to 15 only if no field is lost or doubled.
  const std::string text = std::string(kHeader) + "\n1\t2 3 4 5 6 7 8 9 10 11 12 13 14 15\n";
  const ResultTable table = ReadResultText(text, "lf.dat");
  ASSERT_EQ(table.records.size(), 1u);
  EXPECT_EQ(table.records[0].point.x, 1);
  EXPECT_EQ(table.records[0].result.N, 15);
}

// Each text with a bad result line ends in a line end. That is what separates these errors from a
// cut file: an incomplete last line is dropped and flagged, a complete line of the wrong form
// throws.
TEST(ReadResultText, NamesTheLineThatIsNotAResultLine) {
  const std::string header = std::string(kHeader) + "\r\n";
  const std::string good = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\r\n";
  const struct {
    std::string text;
    int line;
  } cases[] = {
      {"", 1},                                                      // empty file
      {"x y point nte faa pom\r\n1 2 3 4 5 6\r\n", 1},              // a point file
      {header.substr(0, 60) + "\r\n" + good, 1},                    // a header cut short
      {header + good + "1 2 3 4 5 6 7 8 9 10 11 12 13 14\r\n", 3},  // fourteen fields
      {header + good + good + "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\r\n", 4},
      {header + "1 2 3 4 5 6 7 8 9 10 11 12 abc 14 15\r\n", 2},   // not a number
      {header + "1 2 3 4 5 6 7 8 9 10 11 12 nan 14 15\r\n", 2},   // not finite
      {header + "1 2 3 4 5 6 7 8 9 10 11 12 13 14.5 15\r\n", 2},  // a count with decimals
      {header + "1,5 2 3 4 5 6 7 8 9 10 11 12 13 14 15\r\n", 2},  // a decimal comma
      {header + "\r\n", 2},                                       // an empty line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ReadResultText(c.text, "/data/out.dat");
      // Reached only when the call above did not throw; otherwise control goes straight to the
      // handler.
      ADD_FAILURE() << "no error";
    } catch (const ResultFileReadError& error) {
      // The whole message is compared, so a change of its wording, of the file name or of the line
      // number shows up here.
      EXPECT_EQ(std::string(error.what()), "/data/out.dat, line " + std::to_string(c.line) +
                                               ": not a line of a density result file");
    }
  }
}

// The records grow as lines parse: a header and a great many empty lines is an error at line 2,
// not a request for memory for every line.
TEST(ReadResultText, ManyEmptyLinesAfterTheHeaderAreLineTwo) {
  const std::string text = std::string(kHeader) + "\r\n" + std::string(2'000'000, '\n');
  try {
    ReadResultText(text, "empty_lines.dat");
    ADD_FAILURE() << "no error";
  } catch (const ResultFileReadError& error) {
    EXPECT_EQ(std::string(error.what()),
              "empty_lines.dat, line 2: not a line of a density result file");
  }
}

// What the CSV writer writes reads back bit for bit: every number, passed, se(d) or its absence,
// and the zeros of a point below its minimum.
TEST_F(ResultFileReaderTest, ReadsBackTheCsvWriterBitForBit) {
  constexpr double kMax = std::numeric_limits<double>::max();
  // Chosen to break a writer with too few digits or a reader with a narrow range: 0.1 + 0.2 needs
  // 17 significant digits to differ from 0.3, the largest and the smallest positive double mark
  // the ends of the range, and -0.0 loses its sign easily.
  const double values[] = {0.1 + 0.2, 1.0 / 3,       -2.6700000000000004,
                           kMax,      -kMax,         std::numeric_limits<double>::denorm_min(),
                           -0.0,      123456789012.5};
  struct Row {
    PointRecord point;
    DiskRingResult result;
  };
  std::vector<Row> rows;
  for (const double v : values) {
    // The standard error takes the absolute value because the reader refuses a negative one. In
    // the row made from -0.0 all seven results are zero and the point still passed, so for the CSV
    // the flag has to come from its own column and not from the values.
    rows.push_back({{v, v, v, v, v, v}, {v, v, v, v, v, v, v, 5, 6, true, std::abs(v)}});
  }
  // A passed point without a standard error: it must come back absent, while its other values
  // stay.
  rows.push_back({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12, 13, 2, 9, true, std::nullopt}});
  rows.push_back({{1, 2, 4, 4, 5, 6}, {0, 0, 0, 0, 0, 0, 0, 3, 1, false, std::nullopt}});
  const std::string path = (dir_ / "out.csv").string();
  auto file = OpenResultFile(path);
  ASSERT_TRUE(file.has_value());
  WriteCsvHeader(*file);
  for (const Row& row : rows) WriteCsvRow(*file, row.point, row.result);
  CloseResultFile(*file);

  const ResultTable table = ReadResultFile(path);
  // The flag speaks of the column and not of each row: the last two rows have no standard error
  // and hasSe is still true.
  EXPECT_TRUE(table.hasSe);
  EXPECT_FALSE(table.truncated);
  ASSERT_EQ(table.records.size(), rows.size());
  // Equality of doubles would accept 0.0 for -0.0, so the bit patterns are compared instead.
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const ResultRecord& r = table.records[i];
    const PointRecord& p = rows[i].point;
    const DiskRingResult& e = rows[i].result;
    // This array and written must list the same fields in the same order, as they are compared
    // index by index. The index k in a failure message is the position in both.
    const double read[] = {r.point.x,      r.point.y,      r.point.point,  r.point.nte,
                           r.point.faa,    r.point.pom,    r.result.p_nte, r.result.p_faa,
                           r.result.p_pom, r.result.P_nte, r.result.P_faa, r.result.P_pom,
                           r.result.d};
    const double written[] = {p.x,     p.y,     p.point, p.nte,   p.faa,   p.pom, e.p_nte,
                              e.p_faa, e.p_pom, e.P_nte, e.P_faa, e.P_pom, e.d};
    for (std::size_t k = 0; k < std::size(read); ++k)
      EXPECT_EQ(bits(read[k]), bits(written[k])) << k;
    EXPECT_EQ(r.result.n, e.n);
    EXPECT_EQ(r.result.N, e.N);
    EXPECT_EQ(r.passed, e.passed);
    // Has to stop the test on a mismatch, because the next step dereferences both values once the
    // expected one is present.
    ASSERT_EQ(r.se_d.has_value(), e.se_d.has_value());
    if (e.se_d) {
      EXPECT_EQ(bits(*r.se_d), bits(*e.se_d));
    }
  }
}

TEST(ReadResultFile, AMissingFileNamesItsCause) {
  try {
    ReadResultFile("/nonexistent/out.dat");
    ADD_FAILURE() << "no error";
  } catch (const ResultFileReadError& error) {
    // The text after the path is the system's message for ENOENT, so the reader has to keep the
    // reason of the failed open until it builds the message.
    EXPECT_EQ(std::string(error.what()),
              "Error by opening file /nonexistent/out.dat: No such file or "
              "directory");
  }
}

TEST(ReadResultFile, ReadsTheCompanionsCsv) {
  const ResultTable table = ReadResultFile(kData + "/result_csv_with_se.csv");
  EXPECT_TRUE(table.hasSe);
  EXPECT_FALSE(table.truncated);
  ASSERT_EQ(table.records.size(), 5u);
  const ResultRecord& first = table.records[0];
  EXPECT_EQ(first.point.point, 17);
  EXPECT_EQ(first.result.P_pom, 3.5);
  EXPECT_EQ(first.result.d, 2.375);
  EXPECT_TRUE(first.passed);
  // Comparing an optional with a plain number is false when the optional is empty, so this checks
  // presence and value in one step.
  EXPECT_EQ(first.se_d, 0.125);
  // A point that did not pass reads as d equal to 0 without a standard error, while point 20 shows
  // that a passed point may lack one as well.
  const struct {
    double point;
    bool passed;
    std::optional<double> se;
    double d;
  } rows[] = {{17, true, 0.125, 2.375},
              {18, false, std::nullopt, 0},  // empty means of a point below its minimum
              {19, false, std::nullopt, 0},  // a quoted point number
              {20, true, std::nullopt, 3.5},
              {21, true, 2.5, 5.75}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table.records[i].point.point, rows[i].point);
    EXPECT_EQ(table.records[i].passed, rows[i].passed);
    EXPECT_EQ(table.records[i].se_d, rows[i].se);
    EXPECT_EQ(table.records[i].result.d, rows[i].d);
  }
  // The fields that are not empty must survive in a row whose means are: x and n of point 18 are
  // still read.
  EXPECT_EQ(table.records[1].point.x, 100.5);
  EXPECT_EQ(table.records[1].result.n, 1);
}

// The CSV with a status column, and with a station column after point whose names may be quoted:
// an undefined point reads as one that did not pass, marked undefined.
TEST(ReadResultText, ReadsTheStatusAndStationColumns) {
  const std::string rows =
      "17,0,0,1,10,2,2,12,2,6,23,3.5,2.375,2,2,1,0.125,ok\r\n"
      "18,1,0,1,10,2,,,,,,,,4,9,0,,undefined\r\n"
      "19,2,0,1,10,2,,,,,,,,1,0,0,,below_minimum\r\n";
  std::string withStations;
  const std::string names[] = {"GS0117", "\"Kuruman, \"\"north\"\"\"", ""};
  std::size_t start = 0;
  for (const std::string& name : names) {
    const std::size_t comma = rows.find(',', start);
    const std::size_t end = rows.find('\n', start) + 1;
    withStations +=
        rows.substr(start, comma - start) + "," + name + rows.substr(comma, end - comma);
    start = end;
  }
  const std::string header = std::string(kResultCsvHeader) + "\r\n";
  const std::string stationHeader = "point,station" + header.substr(5);
  // CSVs written before the disk's and ring's columns had their names of now.
  std::string formerHeader;
  for (const std::string_view name : kResultCsvColumnsFormerNames) {
    formerHeader += (formerHeader.empty() ? "" : ",") + std::string(name);
  }
  formerHeader += "\r\n";
  const std::string formerStationHeader = "point,station" + formerHeader.substr(5);
  for (const std::string& text : {header + rows, stationHeader + withStations, formerHeader + rows,
                                  formerStationHeader + withStations}) {
    SCOPED_TRACE(text);
    const ResultTable table = ReadResultText(text, "out.csv");
    ASSERT_EQ(table.records.size(), 3u);
    EXPECT_TRUE(table.records[0].passed);
    EXPECT_EQ(table.records[0].result.d, 2.375);
    EXPECT_FALSE(table.records[0].result.undefined);
    EXPECT_FALSE(table.records[1].passed);
    EXPECT_TRUE(table.records[1].result.undefined);
    EXPECT_EQ(table.records[1].result.n, 4);
    EXPECT_EQ(table.records[1].result.N, 9);
    EXPECT_FALSE(table.records[2].passed);
    EXPECT_FALSE(table.records[2].result.undefined);
    EXPECT_EQ(table.records[2].point.x, 2);
  }
}

TEST(ReadResultText, RejectsAHeaderOfNamesOfNowAndBefore) {
  std::string mixed(kResultCsvHeader);
  mixed.replace(mixed.find("ring_n"), 6, "N");
  EXPECT_THROW(ReadResultText(mixed + "\r\n", "out.csv"), ResultFileReadError);
}

TEST(ReadResultText, RejectsABadCsvRow) {
  const std::string header = std::string(kResultCsvHeader) + "\r\n";
  const std::string good = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,1,0.5,ok\r\n";
  // Besides the form of single fields, the columns have to agree with each other: a passed point
  // needs its d, and "ok" goes with passed 1 while "undefined" goes with passed 0.
  const std::string rows[] = {
      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,2,0.5,ok",         // passed neither 0 nor 1
      "1,2,3,4,5,6,7,8,9,10,11,12,,14,15,1,0.5,ok",           // a passed point without d
      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,1,0.5",            // seventeen columns
      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,1,-1,ok",          // a negative se_d
      "\"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,1,0.5,ok",       // an open quote
      ",2,3,4,5,6,7,8,9,10,11,12,13,14,15,1,0.5,ok",          // no point number
      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,1,0.5,undefined",  // passed and undefined
      "1,2,3,4,5,6,,,,,,,,14,15,0,,ok",                       // not passed but ok
      "1,2,3,4,5,6,,,,,,,,14,15,0,,flat",                     // no status of the CSV
  };
  for (const std::string& row : rows) {
    SCOPED_TRACE(row);
    try {
      ReadResultText(header + good + row + "\r\n", "out.csv");
      ADD_FAILURE() << "no error";
    } catch (const ResultFileReadError& error) {
      EXPECT_EQ(std::string(error.what()), "out.csv, line 3: not a line of a density result file");
    }
  }
}

// The density field's columns after status, as the writer writes them, read back bit for bit;
// empty values are absent, also with a station column.
TEST_F(ResultFileReaderTest, ReadsBackTheFieldColumns) {
  const FieldColumns fields[] = {
      {2.3456789012345, 0.0123, 37, -12.25, 1.0 / 3},
      {std::nullopt, std::nullopt, 0, 4.5, std::nullopt, FieldNote::kNoTrustedEstimate},
      {2.85, 0.5, 1, std::nullopt, -0.0},
      {std::nullopt, std::nullopt, 12, 4.5, std::nullopt, FieldNote::kOutsideRockRange},
  };
  for (const bool withStation : {false, true}) {
    SCOPED_TRACE(withStation);
    const std::string path = (dir_ / "field.csv").string();
    auto file = OpenResultFile(path);
    ASSERT_TRUE(file.has_value());
    WriteCsvHeader(*file, withStation, true);
    const std::string station = "GS, 1";
    for (const FieldColumns& field : fields) {
      WriteCsvRow(*file, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12, 13, 2, 9, true, 0.25},
                  withStation ? &station : nullptr, &field);
    }
    CloseResultFile(*file);
    const ResultTable table = ReadResultFile(path);
    EXPECT_TRUE(table.hasField);
    ASSERT_EQ(table.records.size(), std::size(fields));
    const auto bits = [](const std::optional<double>& v) {
      return v ? std::optional<std::uint64_t>(std::bit_cast<std::uint64_t>(*v)) : std::nullopt;
    };
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(table.records[i].field);
      const FieldColumns& read = *table.records[i].field;
      EXPECT_EQ(bits(read.rho), bits(fields[i].rho));
      EXPECT_EQ(bits(read.rhoSe), bits(fields[i].rhoSe));
      EXPECT_EQ(read.n, fields[i].n);
      EXPECT_EQ(bits(read.bouguerReference), bits(fields[i].bouguerReference));
      EXPECT_EQ(bits(read.bouguerField), bits(fields[i].bouguerField));
      EXPECT_EQ(read.note, fields[i].note);
      EXPECT_EQ(table.records[i].result.d, 13);
    }
  }
  // A file without them has none.
  EXPECT_FALSE(ReadResultText(std::string(kResultCsvHeader) + "\r\n", "out.csv").hasField);
}

TEST(ReadResultText, RejectsFieldColumnsThatDisagree) {
  const std::string header =
      std::string(kResultCsvHeader) +
      ",rho_field,rho_field_se,rho_field_n,bouguer_reference,bouguer_field\r\n";
  const std::string start = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,1,0.5,ok,";
  const std::string good = start + "2.5,0.1,12,3,4\r\n";
  const std::string rows[] = {
      "2.5,0.1,0,3,4",    // a value from no estimate
      ",,3,3,",           // estimates and no value
      "2.5,,12,3,4",      // a value without its se
      ",,0,3,4",          // an anomaly without a value
      "2.5,-0.1,12,3,4",  // a negative se
      "2.5,0.1,1.5,3,4",  // a count that is no integer
      "2.5,0.1,12,3",     // four columns
  };
  for (const std::string& row : rows) {
    SCOPED_TRACE(row);
    try {
      ReadResultText(header + good + start + row + "\r\n", "out.csv");
      ADD_FAILURE() << "no error";
    } catch (const ResultFileReadError& error) {
      EXPECT_EQ(std::string(error.what()), "out.csv, line 3: not a line of a density result file");
    }
  }
  // With field_note, an empty value has the note that fits its count, and a value none.
  const std::string noted = std::string(kResultCsvHeader) +
                            ",rho_field,rho_field_se,rho_field_n,bouguer_reference,bouguer_field,"
                            "field_note\r\n" +
                            start + "2.5,0.1,12,3,4,\r\n" + start + ",,0,3,,no trusted estimate\r\n" +
                            start + ",,12,3,,outside rock range\r\n" + start +
                            "2.67,0.01,12,3,4,near values outside rock range\r\n";
  const ResultTable table = ReadResultText(noted, "out.csv");
  ASSERT_EQ(table.records.size(), 4u);
  EXPECT_EQ(table.records[2].field->note, FieldNote::kOutsideRockRange);
  EXPECT_EQ(table.records[3].field->note, FieldNote::kNearOutsideRockRange);
  EXPECT_EQ(table.records[3].field->rho, 2.67);
  const std::string notedRows[] = {
      "2.5,0.1,12,3,4,outside rock range",  // a value with a note
      ",,12,3,,no trusted estimate",        // estimates and that note
      ",,0,3,,outside rock range",          // no estimate and that note
      ",,12,3,,near values outside rock range",  // the reference's note without the value
      "2.67,0.01,0,3,4,near values outside rock range",  // the reference without estimates
      ",,12,3,,",                           // no value and no note
      ",,12,3,,out of range",               // a note of no kind
  };
  for (const std::string& row : notedRows) {
    SCOPED_TRACE(row);
    EXPECT_THROW(ReadResultText(noted + start + row + "\r\n", "out.csv"), ResultFileReadError);
  }
}

}  // namespace
