/*
 * Result files are written through OpenResultFile, the header and line writers and
 * CloseResultFile, and the bytes on disk are compared with stored files or literal text. The order
 * of calls matters: the output is buffered, so the content is complete, and some write errors
 * appear, only at the close. Other tests cover the handle itself, which can be moved and closed
 * twice but not written to after the close. Failures come in two forms: an open that fails gives
 * an empty optional and leaves the reason in errno, while a failed write throws
 * ResultFileWriteError.
 */
#include "results/result_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/comma_numeric_locale.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// The point of the worked example of the estimate, written beside its estimate.
const PointRecord kExamplePoint = {0, 0, 17, 1, 10, 2};
const DiskRingResult kExampleResult = {2, 12, 2, 6, 23, 3.5, 2.375, 2, 2};

// The tests share one file name inside the fixture's folder. Repeated calls of Written within a
// test are independent, because opening replaces what was there.
class ResultFileTest : public testing::Test {
 protected:
  // A whole result file: the header and the given lines.
  std::string Written(const std::vector<std::pair<PointRecord, DiskRingResult>>& lines) {
    const fs::path path = folder_ / "out_tovrel.dat";
    std::optional<ResultFile> file = OpenResultFile(path.string());
    if (!file) {
      // Records the failure and returns an empty string, so the caller's comparison fails too and
      // the missing file is never dereferenced.
      ADD_FAILURE() << "cannot open " << path;
      return {};
    }
    WriteResultHeader(*file);
    for (const auto& [point, result] : lines) WriteResultLine(*file, point, result);
    // Must come before the read below, or bytes still in the buffer would be missing from the
    // result.
    CloseResultFile(*file);
    return ReadBytes(path);
  }

  TestFolder testFolder_{"tovrel_result_file"};
  const fs::path folder_ = testFolder_.Path();
};

}  // namespace

TEST_F(ResultFileTest, HeaderOnlyFileReplacesEarlierContent) {
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // opened again. Its 1000 bytes are longer than the new content; if opening did not cut the file,
  // the rest would stay behind the header.
  std::ofstream(folder_ / "out_tovrel.dat") << std::string(1000, 'x');
  const std::string written = Written({});
  // Columns of 12, 13 and thirteen times 11 characters make 168, and "\r\n" adds two.
  EXPECT_EQ(written.size(), 170u);
  ExpectSameBytes(written, ReadBytes(fs::path(TOVREL_TEST_DATA) / "result_header_only.dat"));
}

TEST_F(ResultFileTest, WorkedExampleLine) {
  ExpectSameBytes(Written({{kExamplePoint, kExampleResult}}),
                  ReadBytes(fs::path(TOVREL_TEST_DATA) / "result_worked_example.dat"));
}

TEST_F(ResultFileTest, LinesOfEdgeCases) {
  const std::string header = ReadBytes(fs::path(TOVREL_TEST_DATA) / "result_header_only.dat");
  // The widths are minimums and not limits. The wide x takes 16 characters in a column of 12, so
  // nothing is cut off and the rest of the line moves by 4. A point that fails its minimum gets
  // zeros for its seven results but keeps its n and N.
  const struct {
    const char* name;
    PointRecord point;
    DiskRingResult result;
    std::string expectedLine;
  } cases[] = {
      {"failing its minimum",
       kExamplePoint,
       {0, 0, 0, 0, 0, 0, 0, 2, 2},
       "       0.000        0.000         17      1.000     10.000      2.000"
       "      0.000      0.000      0.000      0.000      0.000      0.000      0.000          2   "
       "       2\r\n"},
      {"negative faa",
       {0, 0, 17, 1, -23.456, 2},
       kExampleResult,
       "       0.000        0.000         17      1.000    -23.456      2.000"
       "      2.000     12.000      2.000      6.000     23.000      3.500      2.375          2   "
       "       2\r\n"},
      {"twelve-digit x shifts the later columns by 4",
       {123456789012.5, 0, 17, 1, 10, 2},
       kExampleResult,
       "123456789012.500        0.000         17      1.000     10.000      2.000"
       "      2.000     12.000      2.000      6.000     23.000      3.500      2.375          2   "
       "       2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameBytes(Written({{c.point, c.result}}), header + c.expectedLine);
  }
}

TEST_F(ResultFileTest, PointStaysTheDecimalMarkUnderACommaLocale) {
  // Has to be in place before the file is written, as the writer would pick up the comma while it
  // formats the numbers.
  const CommaNumericLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const std::string written = Written({{{0, 0, 17, 1, 12.5, 2}, kExampleResult}});
  EXPECT_NE(written.find("      1.000     12.500      2.000"), std::string::npos)
      << Visible(written);
}

TEST_F(ResultFileTest, OpeningInAMissingFolderGivesNoFile) {
  const fs::path missingFolder = folder_ / "missing";
  // Cleared so that the value checked below can only come from the failed open. It is read before
  // the next file system call, which might change it.
  errno = 0;
  EXPECT_FALSE(OpenResultFile((missingFolder / "out_tovrel.dat").string()).has_value());
  EXPECT_EQ(errno, ENOENT);
  // Opening must not create the folder on its own.
  EXPECT_FALSE(fs::exists(missingFolder));
}

TEST_F(ResultFileTest, MovingHandsOverTheOpenFileAndASecondCloseDoesNothing) {
  const fs::path path = folder_ / "out_tovrel.dat";
  std::optional<ResultFile> opened = OpenResultFile(path.string());
  ASSERT_TRUE(opened.has_value());
  ResultFile file = std::move(*opened);
  // Destroys the object that was moved from. If it still held the file, this would close it and
  // the header written next would be lost.
  opened.reset();  // the moved-from object must not close the file
  WriteResultHeader(file);
  CloseResultFile(file);
  CloseResultFile(file);
  EXPECT_EQ(ReadBytes(path).size(), 170u);
  // After the close a write has to throw and not drop its output silently.
  EXPECT_THROW(WriteResultHeader(file), ResultFileWriteError);
}

// A full disk: the failure shows when the buffer is written out, during the lines of a long run
// or only at the close of a short one. Either way the run hears of it at once.
TEST(ResultFileWriteFailure, FullDeviceIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
  const struct {
    int lines;
    const char* failingStep;
  } cases[] = {{0, "close"}, {100000, "line"}};
  // Without lines the header's 170 bytes stay in the buffer and the error waits until the close.
  // 100000 lines of 170 bytes are about 17 MB, so the buffer has to be written out long before the
  // last line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    std::optional<ResultFile> file = OpenResultFile("/dev/full");
    ASSERT_TRUE(file.has_value());
    // Set ahead of each call, so after an exception it names the call that threw. It becomes
    // "none" only if the close succeeded too.
    std::string step = "header";
    std::string message;
    try {
      WriteResultHeader(*file);
      step = "line";
      for (int i = 0; i < c.lines; ++i) WriteResultLine(*file, kExamplePoint, kExampleResult);
      step = "close";
      CloseResultFile(*file);
      step = "none";
    } catch (const ResultFileWriteError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, "Error by writing file /dev/full: No space left on device");
    EXPECT_EQ(step, c.failingStep);
  }
}
