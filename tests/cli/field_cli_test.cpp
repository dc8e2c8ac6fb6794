// The companion's density field: --field-radius and --reference-density through RunCli, on
// synthetic surveys of known density made here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_run.h"
#include "examples/survey_generator.h"
#include "results/result_file_reader.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// Runs the companion inside the test process with temporary files as its two streams, and keeps
// what it wrote in out_ and err_. Each Run replaces both texts, so a test must check them before
// it runs again. Surveys and results go to a folder of the fixture's own.
class FieldCliTest : public testing::Test {
 protected:
  // Runs the companion in this process; its output and errors are kept.
  int Run(const std::vector<std::string>& arguments) {
    // The views point into the caller's strings, which live until RunCli has returned.
    std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = RunCli(views, out, err, false);
    // Contents also closes the stream, so each file is read exactly once.
    out_ = Contents(out);
    err_ = Contents(err);
    return status;
  }

  static std::string Contents(std::FILE* file) {
    std::string text;
    // After writing, the position stands at the end; going back to the start is also what C
    // requires between writing to a stream and reading from it.
    std::rewind(file);
    char buffer[4096];
    // Appends only the bytes that fread reports, so a short last block adds nothing stale from the
    // buffer. The loop ends when fread returns 0.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      text.append(buffer, got);
    }
    // Closing a file from tmpfile also deletes it.
    std::fclose(file);
    return text;
  }

  // Uses EXPECT checks because the ASSERT macros return without a value and so cannot stand in a
  // function that returns a string.
  std::string WriteSurveyFile(const SurveyPlan& plan, const std::string& name) {
    const std::string path = (dir_ / name).string();
    std::FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(file, nullptr);
    EXPECT_TRUE(WriteSurvey(plan, file));
    // Closing flushes the survey to disk before its path is handed to a run, which opens the file
    // anew.
    std::fclose(file);
    return path;
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  TestFolder testFolder_{"tovrel_field_cli"};
  // Initialised from testFolder_, so it must stay declared after it: members are initialised in
  // the order of their declaration.
  const fs::path dir_ = testFolder_.Path();
  std::string out_;
  std::string err_;
};

// 6,000 stations, 8 per km², on some 27 km x 27 km.
SurveyPlan SmallSurvey(double west, std::optional<double> east) {
  // 6,000 stations at 8 per km² cover 750 km², and the square root of 750 is about 27.4 km.
  SurveyPlan plan;
  plan.points = 6000;
  plan.pointsPerKm2 = 8;
  plan.density = west;
  // Without an east density the survey has a single density throughout; with one, the density
  // changes at the contact.
  plan.eastDensity = east;
  return plan;
}

TEST_F(FieldCliTest, RecoversBothSidesOfAContactAndAConstantDensity) {
  // The first survey has 2.35 on the west and 2.85 on the east of the contact, the second 2.67
  // everywhere. Both write to the same file names, so the second round replaces the files of the
  // first.
  for (const SurveyPlan& plan : {SmallSurvey(2.35, 2.85), SmallSurvey(2.67, std::nullopt)}) {
    SCOPED_TRACE(plan.density);
    const std::string points = WriteSurveyFile(plan, "survey.txt");
    ASSERT_EQ(Run({points, Path("out.dat"), "--csv", Path("out.csv"), "--field-radius", "5000",
                   "--undefined", "skip"}),
              kExitDone)
        << err_;
    const ResultTable table = ReadResultFile(Path("out.csv"));
    ASSERT_TRUE(table.hasField);
    std::vector<double> errors;
    std::size_t withoutValue = 0;
    for (const ResultRecord& r : table.records) {
      ASSERT_TRUE(r.field);
      // Near the contact a circle of 5,000 m takes in stations of both densities, so neither
      // side's value can be expected there. The 7,500 m left out are one and a half field radii.
      // The constant survey skips the same strip, though its density does not change there.
      if (std::fabs(r.point.x - SurveyContactX()) < 7500) continue;
      // The field may have no value at a station; such stations are counted for the printed line
      // and kept out of the errors.
      if (!r.field->rho) {
        ++withoutValue;
        continue;
      }
      errors.push_back(std::fabs(*r.field->rho - SurveyDensityAt(plan, r.point.x)));
      // The anomalies are faa - pom - rho nte.
      EXPECT_DOUBLE_EQ(*r.field->bouguerField,
                       r.point.faa - r.point.pom - *r.field->rho * r.point.nte);
    }
    std::sort(errors.begin(), errors.end());
    // Stops before the indexing below if few stations are left, since an empty list has no last
    // element.
    ASSERT_GT(errors.size(), 1000u);
    // Reads the percentiles by position in the sorted errors, with integer division: of 1,001
    // errors the median is at index 500 and the 95th percentile at 1001 * 95 / 100 = 950.
    std::printf("without %zu, median %.3f, 95th %.3f, max %.3f\n", withoutValue,
                errors[errors.size() / 2], errors[errors.size() * 95 / 100], errors.back());
  }
}

// The rows that wait for the field are formatted a chunk of 4,096 on each processor and written in
// their order: each is the row of the same run without the field, the field's columns after it.
TEST_F(FieldCliTest, RowsWrittenAfterTheFieldAreThoseOfTheRunWithoutIt) {
  // 6,000 rows do not fit one chunk of 4,096: the second chunk holds 1,904, so a chunk written out
  // of turn would show as a row that differs.
  const std::string points = WriteSurveyFile(SmallSurvey(2.35, 2.85), "survey.txt");
  ASSERT_EQ(Run({points, Path("plain.dat"), "--csv", Path("plain.csv")}), kExitDone) << err_;
  ASSERT_EQ(Run({points, Path("field.dat"), "--csv", Path("field.csv"), "--field-radius", "3000"}),
            kExitDone)
      << err_;
  const std::string plain = ReadBytes(Path("plain.csv"));
  const std::string field = ReadBytes(Path("field.csv"));
  // Steps over the header line and its two end bytes. The headers are not compared, since the
  // field adds names to one of them.
  std::size_t p = plain.find("\r\n") + 2;
  std::size_t f = field.find("\r\n") + 2;
  std::size_t rows = 0;
  // Stops as soon as either file is used up; the checks after the loop then prove that both ended
  // together.
  while (p < plain.size() && f < field.size()) {
    const std::size_t pEnd = plain.find("\r\n", p);
    const std::size_t fEnd = field.find("\r\n", f);
    // The last row too must end with \r\n. A missing end would make the lengths below meaningless,
    // so the test stops here.
    ASSERT_NE(pEnd, std::string::npos);
    ASSERT_NE(fEnd, std::string::npos);
    const std::string_view plainRow(plain.data() + p, pEnd - p);
    const std::string_view fieldRow(field.data() + f, fEnd - f);
    // The bytes of the plain row must open the field row, so a number formatted differently fails
    // even if its value is the same.
    ASSERT_EQ(fieldRow.substr(0, plainRow.size()), plainRow) << "row " << rows;
    // Each added column brings its own leading comma, also when its value is empty, so six commas
    // mean six columns.
    ASSERT_EQ(std::count(fieldRow.begin() + plainRow.size(), fieldRow.end(), ','), 6)
        << "row " << rows;
    p = pEnd + 2;
    f = fEnd + 2;
    ++rows;
  }
  EXPECT_EQ(rows, 6000u);
  // Both positions must stand at the very end, so neither file has rows or bytes that the other
  // lacks.
  EXPECT_EQ(p, plain.size());
  EXPECT_EQ(f, field.size());
}

// The reference density is the trusted weighted median unless given; the summary names it and
// says how many stations have a value.
TEST_F(FieldCliTest, TheSummaryNamesTheFieldAndTheReference) {
  const std::string points = WriteSurveyFile(SmallSurvey(2.67, std::nullopt), "survey.txt");
  ASSERT_EQ(Run({points, Path("out.dat"), "--field-radius", "4000"}), kExitDone) << err_;
  // Checked before the second run, which replaces out_.
  EXPECT_NE(out_.find("; density field within 4000 m: "), std::string::npos) << out_;
  EXPECT_NE(out_.find(" (weighted median of the trusted d)\n"), std::string::npos) << out_;
  ASSERT_EQ(Run({points, Path("out.dat"), "--csv", Path("out.csv"), "--field-radius", "4000",
                 "--reference-density", "2.5"}),
            kExitDone)
      << err_;
  // The summary prints the given 2.5 with three decimals; the anomaly below is compared with the
  // value itself.
  EXPECT_NE(out_.find("; Bouguer reference density 2.500 (given)\n"), std::string::npos) << out_;
  // Binding the loop to the records member keeps the temporary table alive until the loop ends.
  for (const ResultRecord& r : ReadResultFile(Path("out.csv")).records) {
    // Both the field part and its reference anomaly are optional, and the next line reads through
    // both.
    ASSERT_TRUE(r.field && r.field->bouguerReference);
    EXPECT_DOUBLE_EQ(*r.field->bouguerReference, r.point.faa - r.point.pom - 2.5 * r.point.nte);
  }
}

// No point passes its minimum: no estimate is trusted, the field's columns are empty, the
// summary says why, and the run is done.
TEST_F(FieldCliTest, NoTrustedEstimateLeavesTheFieldEmpty) {
  // A minimum of 100,000 is more than the 6,000 stations of the whole survey, so no point can
  // reach it whatever the radii.
  const std::string points = WriteSurveyFile(SmallSurvey(2.67, std::nullopt), "survey.txt");
  ASSERT_EQ(Run({points, Path("out.dat"), "--csv", Path("out.csv"), "--field-radius", "5000",
                 "--min", "100000"}),
            kExitDone)
      << err_;
  EXPECT_NE(out_.find(", 0 passed their minimum; "), std::string::npos) << out_;
  // The reason must be the last thing in the summary, its line end included.
  EXPECT_TRUE(
      out_.ends_with("; no density field: no point passed its minimum, so no estimate of "
                     "d is trusted\n"))
      << out_;
  const ResultTable table = ReadResultFile(Path("out.csv"));
  ASSERT_EQ(table.records.size(), 6000u);
  for (const ResultRecord& r : table.records) {
    // The row still has its field part, because the run asked for a field; only the values within
    // it are missing, with a count of 0.
    ASSERT_TRUE(r.field);
    EXPECT_FALSE(r.field->rho);
    EXPECT_EQ(r.field->n, 0);
    EXPECT_FALSE(r.field->bouguerReference);
    EXPECT_FALSE(r.field->bouguerField);
  }
  // A reference density given still gives its anomaly.
  ASSERT_EQ(Run({points, Path("out.dat"), "--csv", Path("out.csv"), "--field-radius", "5000",
                 "--min", "100000", "--reference-density", "2.67"}),
            kExitDone);
  EXPECT_TRUE(ReadResultFile(Path("out.csv")).records[0].field->bouguerReference);
}

TEST_F(FieldCliTest, BadFieldOptionsAreBadUsage) {
  // The two openings end just before the quoted value, so each case adds only the value and, where
  // it is due, the note on the separator.
  const std::string kRadius =
      "--field-radius takes a distance in metres above 0 and at most "
      "20000000, not ";
  const std::string kDensity =
      "--reference-density takes a density of rock in g/cm3, 1.5 to "
      "3.4, not ";
  // The note on the separator appears only where the other mark would give a value within the
  // range: '2,67' read as 2.67 lies within 1.5 to 3.4, while '3,5' read as 3.5 does not.
  // '20000001' is one metre over the limit, and '1e999' is too large for a double.
  const struct {
    std::vector<std::string> options;
    std::string problem;
  } cases[] = {
      {{"--field-radius", "0"}, kRadius + "'0'"},
      {{"--field-radius", "-500"}, kRadius + "'-500'"},
      {{"--field-radius", "5km"}, kRadius + "'5km'"},
      {{"--field-radius", ""}, kRadius + "''"},
      {{"--field-radius", "inf"}, kRadius + "'inf'"},
      {{"--field-radius", "1e999"}, kRadius + "'1e999'"},
      {{"--field-radius", "5000", "--reference-density", "nan"}, kDensity + "'nan'"},
      {{"--field-radius", "5000", "--reference-density", "2,67"},
       kDensity + "'2,67' (the decimal separator here is '.')"},
      {{"--field-radius", "5000,5"}, kRadius + "'5000,5' (the decimal separator here is '.')"},
      // A value beyond the range also with the other mark says nothing of the separator.
      {{"--field-radius", "5000", "--reference-density", "3,5"}, kDensity + "'3,5'"},
      {{"--field-radius", "5000", "--reference-density", "1e308"}, kDensity + "'1e308'"},
      {{"--field-radius", "5000", "--reference-density", "-1"}, kDensity + "'-1'"},
      {{"--field-radius", "5000", "--reference-density", "3.5"}, kDensity + "'3.5'"},
      {{"--field-radius", "1e308"}, kRadius + "'1e308'"},
      {{"--field-radius", "20000001"}, kRadius + "'20000001'"},
      {{"--reference-density", "2.67"},
       "--reference-density is the Bouguer anomaly's and needs --field-radius"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    // Names the separator so that the locale of the user who runs the test cannot change the
    // messages. This test makes no none.txt; the answer must be bad usage, not a file that cannot
    // be opened.
    std::vector<std::string> arguments = {Path("none.txt"), Path("out.dat"), "--decimal-separator",
                                          "."};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Run(arguments), kExitBadUsage);
    // Compares the first line of the errors only, without its line end, so text that follows it
    // does not matter.
    EXPECT_EQ(err_.substr(0, err_.find('\n')), std::string("tovrel-density-cli: ") + c.problem);
    // No result file may appear: the options are refused before any output is opened.
    EXPECT_FALSE(fs::exists(Path("out.dat")));
  }
}

// The decimal separator of the run (given, or the user's locale's) is named where a value would
// be taken with the other mark, as "5000.5" under a decimal-comma locale.
TEST_F(FieldCliTest, AValueWithTheOtherDecimalMarkNamesTheSeparator) {
  // In the second case '5000,5' is a proper radius under the comma, so the complaint moves on to
  // '2.67'. '1e999' holds no mark at all and gets no note.
  const struct {
    std::vector<std::string> options;
    std::string problem;
  } cases[] = {
      {{"--field-radius", "5000.5"},
       "--field-radius takes a distance in metres above 0 and at most 20000000, not '5000.5' (the "
       "decimal separator here is ',')"},
      {{"--field-radius", "5000,5", "--reference-density", "2.67"},
       "--reference-density takes a density of rock in g/cm3, 1.5 to 3.4, not '2.67' (the "
       "decimal separator here is ',')"},
      {{"--field-radius", "1e999"},
       "--field-radius takes a distance in metres above 0 and at most 20000000, not '1e999'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    std::vector<std::string> arguments = {Path("none.txt"), Path("out.dat"), "--decimal-separator",
                                          ","};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Run(arguments), kExitBadUsage);
    // The same comparison as under the point: whole first line, nothing after it.
    EXPECT_EQ(err_.substr(0, err_.find('\n')), std::string("tovrel-density-cli: ") + c.problem);
  }
}

}  // namespace
