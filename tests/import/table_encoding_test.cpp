/*
 * Checks how a table's raw bytes become UTF-8 text, from the byte test up to a whole import.
 * FirstInvalidUtf8 is checked first on its own, and the import test uses it again on what the
 * importer wrote. DecodeTableBytes takes bytes and an encoding name, and either returns text with
 * a note or throws a TableError whose full wording is compared. The import test then runs a
 * Windows-1252 file through ImportWithReport and reads the report, the point file and the station
 * map back.
 */
#include "import/table_encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "import/import_run.h"
#include "import/table_reader.h"
#include "tests/import/import_with_report.h"
#include "tests/test_files.h"

namespace {

// Kept as given to the import, since the expected reports quote this path letter for letter.
const std::string kWindows1252Table =
    std::string(TOVREL_TEST_DATA) + "/import_windows1252_header_decimal_comma.csv";

TEST(FirstInvalidUtf8, FindsTheFirstByteOutsideWellFormedUtf8) {
  const struct {
    std::string_view text;
    // The offset where the broken sequence starts, not where it shows itself broken: in
    // "x\xE0\x80\xAF" it is the 0x80 that may not follow 0xE0, yet the answer is 1. Text that is
    // well formed throughout gives npos.
    std::size_t expected;
  } cases[] = {
      {"plain", std::string_view::npos},
      {"L\xC3\xA4nge (\xC2\xB0) \xE2\x82\xAC \xF0\x9F\x8C\x8D", std::string_view::npos},
      {"L\xE4nge", 1},          // Windows-1252's ä
      {"ab\xC3", 2},            // cut short at the end
      {"\xC0\xAF", 0},          // an overlong '/'
      {"x\xE0\x80\xAF", 1},     // an overlong '/' in three bytes
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"\xC3\xA4\x80", 2},      // a lone continuation byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FirstInvalidUtf8(c.text), c.expected);
  }
}

TEST(DecodeTableBytes, ReadsUtf8AsItIsAndWindows1252WithANote) {
  const struct {
    std::string bytes;
    // Empty leaves the choice to the bytes: valid UTF-8 stays as it is, other bytes are tried as
    // Windows-1252.
    std::string encoding;
    // A byte order mark stays in the text here; ReadTable is what drops it. In the third case 0xF6
    // becomes C3 B6, 0x80 the three bytes of the euro sign and 0x96 those of the en dash, so one
    // input byte can grow to three.
    std::string text;
    std::string note;
  } cases[] = {
      {"H\xC3\xB6he\n", "", "H\xC3\xB6he\n", ""},
      {"\xEF\xBB\xBFH\xC3\xB6he\n", "", "\xEF\xBB\xBFH\xC3\xB6he\n", ""},
      {"a\nH\xF6he \x80 \x96\n", "", "a\nH\xC3\xB6he \xE2\x82\xAC \xE2\x80\x93\n",
       "not UTF-8 (byte 0xF6 on line 2); read as Windows-1252, in which it is '\xC3\xB6' "
       "(--encoding utf-8 or windows-1252 names the encoding outright)"},
      // Named outright: as named, even where the bytes would be valid UTF-8.
      {"H\xC3\xB6he\n", "windows-1252", "H\xC3\x83\xC2\xB6he\n", ""},
      {"H\xF6he\n", "windows-1252", "H\xC3\xB6he\n", ""},
      {"H\xF6he\n", "CP1252", "H\xC3\xB6he\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DecodedTable decoded = DecodeTableBytes(c.bytes, c.encoding);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.note, c.note);
  }
}

TEST(DecodeTableBytes, RefusesBytesThatCannotBeTheEncoding) {
  const struct {
    std::string bytes;
    std::string encoding;
    std::string message;
  } cases[] = {
      {std::string("\xFF\xFEx\0y\0", 6), "",
       "the table is UTF-16 (its byte order mark says so), which the import does not read; save "
       "it as UTF-8 (\"CSV UTF-8\" in a spreadsheet) or as Windows-1252"},
      {std::string("a\nx\0y\0", 6), "windows-1252",
       "the table is not text in UTF-8 or Windows-1252: it holds a zero byte on line 2 (UTF-16 "
       "has one in nearly every other byte); save it as UTF-8 (\"CSV UTF-8\" in a spreadsheet) "
       "or as Windows-1252"},
      {"a\r\nb\rH\xF6he \x81\n", "",
       "neither UTF-8 nor Windows-1252: byte 0x81 on line 3 has no character in Windows-1252; "
       "save it as UTF-8 (\"CSV UTF-8\" in a spreadsheet) or as Windows-1252"},
      {"\x9D", "windows-1252",
       "not Windows-1252 (--encoding windows-1252): byte 0x9D on line 1 has no character in "
       "Windows-1252; save it as UTF-8 (\"CSV UTF-8\" in a spreadsheet) or as Windows-1252"},
      {"H\xF6he\n", "utf-8",
       "not UTF-8 (--encoding utf-8): byte 0xF6 on line 1 does not begin or continue a character "
       "of UTF-8; --encoding windows-1252 reads a table saved as Windows-1252"},
      {"\xEF\xBB\xBFH\xF6he\n", "",
       "the table begins with the byte order mark of UTF-8, but byte 0xF6 on line 1 does not "
       "begin or continue a character of UTF-8; save it as UTF-8 (\"CSV UTF-8\" in a "
       "spreadsheet) or as Windows-1252"},
      {"a", "latin-9", "'latin-9' is not an encoding the import reads (utf-8 or windows-1252)"},
      {"\xEF\xBB\xBFH\xC3\xB6he\n", "windows-1252",
       "the table begins with the byte order mark of UTF-8, so it is not Windows-1252 "
       "(--encoding windows-1252); give --encoding utf-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      DecodeTableBytes(c.bytes, c.encoding);
      // Reached only if nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "not refused";
    } catch (const TableError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// A spreadsheet's CSV in Windows-1252, with umlauts and degree signs in its column names and
// station names: its columns are found by their names as a user types them (in UTF-8), and the
// report, the point file and the station map are UTF-8.
TEST(DecodeTableBytes, ImportsASpreadsheetsWindows1252Table) {
  const TestFolder folder("import_encoding");
  const std::string points = (folder.Path() / "w.txt").string();
  // "BREITE (°)" is typed in capitals while the map below shows "Breite (°)": the column is found
  // regardless of case, and the output keeps the header's own spelling.
  const std::vector<std::string> options = {kWindows1252Table,
                                            points,
                                            "--lon",
                                            "Länge (°)",
                                            "--lat",
                                            "BREITE (°)",
                                            "--height",
                                            "Höhe über NN (m)",
                                            "--gravity",
                                            "Schwere (mGal)",
                                            "--station",
                                            "Station",
                                            "--decimal-separator",
                                            ",",
                                            "--crs-to",
                                            "EPSG:32632"};
  // The map is separated by commas, so coordinates with a decimal comma are quoted and keep the
  // table's spelling. No station shares its place with another, which leaves same_xy_as empty and
  // readings at 1.
  const std::string expectedMap =
      "point,station,Länge (°),Breite (°),same_xy_as,readings\r\n"
      "1,Köln-Süd,\"6,9573\",\"50,9101\",,1\r\n"
      "2,Großer Feldberg,\"8,4578\",\"50,2322\",,1\r\n"
      "3,Brücke – Nord,\"7,1002\",\"50,7336\",,1\r\n"
      "4,Müller’s Weide,\"7,5012\",\"50,3561\",,1\r\n";
  const struct {
    const char* encoding;  // nullptr: told from the bytes
    // Whether the report must say that the encoding was inferred; naming it outright silences the
    // note.
    bool noted;
  } cases[] = {{nullptr, true}, {"windows-1252", false}, {"CP1252", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding != nullptr ? c.encoding : "detected");
    std::vector<std::string> arguments = options;
    if (c.encoding != nullptr) arguments.insert(arguments.end(), {"--encoding", c.encoding});
    std::string report;
    ASSERT_EQ(ImportWithReport(arguments, report), kImportExitDone) << report;
    // Comparing the search result with c.noted checks both ways: the note must be there when the
    // encoding is detected and absent when it is named.
    EXPECT_EQ(report.find("tovrel-density-import: " + kWindows1252Table +
                          " is not UTF-8 (byte 0xE4 on line 1); read as Windows-1252, in which "
                          "it is 'ä' (--encoding utf-8 or windows-1252 names the encoding "
                          "outright)\n") != std::string::npos,
              c.noted)
        << report;
    EXPECT_EQ(ReadBytes(folder.Path() / "w_stations.csv"), expectedMap);
    EXPECT_EQ(FirstInvalidUtf8(report), std::string::npos);
    EXPECT_EQ(FirstInvalidUtf8(ReadBytes(points)), std::string::npos);
  }

  // Starts again from the plain options, so that only one --encoding is given. Its value goes
  // last, which lets arguments.back() swap it for another name further down.
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"--encoding", "utf-8"});
  // The runs above left a point file here; without removing it, the check that the refused import
  // writes none would fail.
  std::remove(points.c_str());
  std::string report;
  // Bytes that do not fit the named encoding end in kImportExitError, whereas a name that is no
  // known encoding ends in kImportExitBadUsage.
  EXPECT_EQ(ImportWithReport(arguments, report), kImportExitError);
  EXPECT_EQ(report, "tovrel-density-import: " + kWindows1252Table +
                        ": not UTF-8 (--encoding utf-8): byte 0xE4 on line 1 does not begin or "
                        "continue a character of UTF-8; --encoding windows-1252 reads a table "
                        "saved as Windows-1252\n");
  EXPECT_FALSE(std::filesystem::exists(points));
  arguments.back() = "latin-9";
  EXPECT_EQ(ImportWithReport(arguments, report), kImportExitBadUsage);
  // The importer words this refusal by its option, unlike DecodeTableBytes, which says that
  // 'latin-9' is not an encoding the import reads.
  EXPECT_NE(report.find("--encoding takes 'utf-8' or 'windows-1252', not 'latin-9'"),
            std::string::npos)
      << report;
}

}  // namespace
