/*
 * Follows a CRS from text to a Crs object and back. CrsFormProblem judges the form of the text,
 * ParseCrsOption turns the value of --crs into a Crs, and the sidecar functions keep a CRS as WKT
 * in a .prj file beside the data; ResolveCrs chooses between the two sources. ParseCrsOption and
 * ReadCrsSidecar refuse a CRS that is not projected in metres, with CrsOptionError and
 * CrsFileError. Crs::FromDefinition takes other kinds too, so the tests use it for expected values
 * and for input that the option would refuse. Tests that write files work in a TestFolder of their
 * own.
 */
#include "crs/crs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/test_files.h"

namespace {

// Has no EPSG code and leaves out +type=crs, which PROJ needs to take such a string as a CRS
// rather than an operation; ParseCrsOption has to cope without it.
constexpr char kTmerc[] = "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m";

// Binary mode keeps "\r\n" and the byte counts exact, which the size limit test relies on. The
// temporary stream closes at the end of the statement, so the file is complete before anything
// reads it.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ParseCrsOption, ReadsEveryWayOfNamingACrs) {
  const TestFolder folder("crs_option");
  const Crs utm = ParseCrsOption("EPSG:32734");
  const std::filesystem::path wktFile = folder.Path() / "utm.prj";
  // The line end after the WKT must not disturb the reading of the file.
  WriteText(wktFile, utm.Wkt() + "\r\n");
  const struct {
    std::string value;
    const char* sameAs;
  } cases[] = {
      {"32734", "EPSG:32734"},
      {utm.Wkt(), "EPSG:32734"},
      {wktFile.string(), "EPSG:32734"},
      {kTmerc, "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m +type=crs"},
      {"  epsg:32734 ", "EPSG:32734"},
      // A projected CRS with a way to WGS 84 is a bound CRS.
      {"+proj=utm +zone=34 +south +ellps=clrk80 +towgs84=-136,-108,-292 +units=m",
       "+proj=utm +zone=34 +south +ellps=clrk80 +towgs84=-136,-108,-292 +units=m +type=crs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Crs crs = ParseCrsOption(c.value);
    std::string problem;
    // The expected CRS comes from FromDefinition, so ParseCrsOption is not measured against
    // itself.
    const std::optional<Crs> expected = Crs::FromDefinition(c.sameAs, problem);
    ASSERT_TRUE(expected) << problem;
    EXPECT_TRUE(EquivalentCrs(crs, *expected));
  }
  // Without an unequal pair, an EquivalentCrs that returned true for everything would pass the
  // loop above.
  EXPECT_FALSE(EquivalentCrs(utm, ParseCrsOption(kTmerc)));
  EXPECT_EQ(utm.Label(), "WGS 84 / UTM zone 34S (EPSG:32734)");
  EXPECT_EQ(ParseCrsOption(kTmerc).Label(), "Transverse Mercator 22\u00b0E, WGS 84");
  std::string problem;
  // FromDefinition accepts a CRS in degrees; the demand for metres on a map is made by
  // ParseCrsOption, which refuses the same code.
  EXPECT_TRUE(Crs::FromDefinition("4326", problem)->IsGeographic());
  EXPECT_FALSE(utm.IsGeographic());
}

// A projected CRS given by a PROJ string carries a name a GIS shows, and its base is the
// database's CRS when it is one; a CRS of the database given by its parameters is that CRS.
TEST(ParseCrsOption, NamesAProjectedCrsGivenByItsParameters) {
  const struct {
    const char* definition;
    const char* name;
    const char* base;
  } cases[] = {
      {kTmerc, "Transverse Mercator 22\u00b0E, WGS 84", "WGS 84"},
      {"+proj=tmerc +lon_0=-22.5 +lat_0=-30 +ellps=GRS80 +units=m",
       "Transverse Mercator 22.5\u00b0W 30\u00b0S, GRS 1980 ellipsoid", "unknown"},
      {"+proj=tmerc +lon_0=22 +k=0.9996 +x_0=500000 +datum=WGS84",
       "Transverse Mercator 22\u00b0E, scale 0.9996, false easting 500000 m, WGS 84", "WGS 84"},
      {"+proj=utm +zone=34 +south +datum=WGS84", "WGS 84 / UTM zone 34S", "WGS 84"},
      {"+proj=lcc +lat_1=-20 +lat_2=-30 +lat_0=-25 +lon_0=24 +x_0=1000000 +datum=WGS84",
       "Lambert Conic Conformal (2SP) 24\u00b0E 25\u00b0S, parallels 20\u00b0S and 30\u00b0S, "
       "false easting 1000000 m, WGS 84",
       "WGS 84"},
      {"+proj=aea +lat_1=-18 +lat_2=-32 +lon_0=25 +datum=WGS84",
       "Albers Equal Area 25\u00b0E, parallels 18\u00b0S and 32\u00b0S, WGS 84", "WGS 84"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.definition);
    const Crs crs = ParseCrsOption(c.definition);
    EXPECT_EQ(crs.Name(), c.name);
    // The name and the start of the base CRS stand side by side in this WKT, so one search checks
    // both, as in PROJCS["WGS 84 / UTM zone 34S",GEOGCS["WGS 84".
    EXPECT_NE(crs.Wkt().find("PROJCS[\"" + std::string(c.name) + "\",GEOGCS[\"" + c.base + "\""),
              std::string::npos)
        << crs.Wkt();
    std::string problem;
    // Reads the same parameters without ParseCrsOption, to show that giving the CRS a name and a
    // base has not changed the CRS itself.
    const std::optional<Crs> plain = Crs::FromDefinition(CrsDefinition(c.definition), problem);
    ASSERT_TRUE(plain) << problem;
    EXPECT_TRUE(EquivalentCrs(crs, *plain));
  }
}

// x and y are metres on a map: a CRS of another kind, or of other units, is refused with its kind
// and what is needed; a name is never looked up (PROJ would take "ff" for Yoff, "wgs" for WGS 72).
TEST(ParseCrsOption, RefusesACrsThatCannotHoldMetresOnAMap) {
  const std::string notACrs =
      "not a CRS: --crs takes an EPSG code (EPSG:32734 or 32734), a PROJ string (+proj=...), WKT "
      "or the name of a file holding one; a name such as 'WGS 84' is not looked up";
  // The common end of the messages for values that are a CRS but of the wrong kind or unit; text
  // that is no CRS at all gets notACrs instead.
  const std::string needed = "; x and y are metres on a map, which need a projected CRS in metres";
  const struct {
    const char* value;
    std::string message;
  } cases[] = {
      {"ff", "--crs 'ff': " + notACrs},
      {"wgs", "--crs 'wgs': " + notACrs},
      {"WGS 84 / UTM zone 34S", "--crs 'WGS 84 / UTM zone 34S': " + notACrs},
      {"urn:ogc:def:crs:EPSG::32734", "--crs 'urn:ogc:def:crs:EPSG::32734': " + notACrs},
      {"EPSG:4326",
       "--crs 'EPSG:4326': WGS 84 (EPSG:4326) is a geographic CRS, whose coordinates are degrees "
       "of longitude and latitude" +
           needed},
      {"EPSG:4978",
       "--crs 'EPSG:4978': WGS 84 (EPSG:4978) is a geocentric CRS, whose coordinates are X, Y "
       "and Z from the Earth's centre" +
           needed},
      {"EPSG:5773",
       "--crs 'EPSG:5773': EGM96 height (EPSG:5773) is a vertical CRS, which gives heights, not "
       "positions on a map" +
           needed},
      {"EPSG:32734+5773",
       "--crs 'EPSG:32734+5773': WGS 84 / UTM zone 34S + EGM96 height is a compound CRS, a "
       "horizontal CRS with heights" +
           needed},
      {"+proj=utm +zone=34 +south +datum=WGS84 +units=us-ft",
       "--crs '+proj=utm +zone=34 +south +datum=WGS84 +units=us-ft': Transverse Mercator 21\u00b0E, "
       "scale 0.9996, false easting 500000 m, false northing 10000000 m, WGS 84 is a projected "
       "CRS in US survey foot, not metres" +
           needed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    try {
      ParseCrsOption(c.value);
      // Reached only when nothing was thrown. It records a failure without leaving the test, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const CrsOptionError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  // The WKT of a compound CRS, as a file of it would hold it.
  std::string problem;
  // FromDefinition takes the compound CRS, so the refusal below must come from ParseCrsOption
  // looking at the kind of CRS in the WKT.
  const std::optional<Crs> compound = Crs::FromDefinition("EPSG:32734+5773", problem);
  ASSERT_TRUE(compound) << problem;
  EXPECT_THROW(ParseCrsOption(compound->Wkt()), CrsOptionError);
}

TEST(CrsFormProblem, TakesOnlyTheFormsOfACrs) {
  // Only the form is judged: "COMPD_CS[" passes though it is cut short, and EPSG:32734+5773 passes
  // though ParseCrsOption refuses it for its kind.
  for (const char* text : {"32734", "EPSG:32734", "epsg:4326", " EPSG:32734+5773\n", "+proj=tmerc",
                           "PROJCS[\"x\"]", "GEOGCRS [\"x\"]", "COMPD_CS[", "BOUNDCRS("}) {
    EXPECT_EQ(CrsFormProblem(text), "") << text;
  }
  // Near misses of the accepted forms: "EPSG:1+" lacks its second code, "1PROJCS[" puts a digit
  // before the keyword and "[" has no keyword.
  for (const char* text : {"", " ", "ff", "wgs", "WGS 84", "EPSG:", "EPSG:x", "EPSG:1+",
                           "ESRI:102022", "{\"type\": \"ProjectedCRS\"}", "1PROJCS[", "[", "utm"}) {
    EXPECT_NE(CrsFormProblem(text), "") << text;
  }
  // PROJ would read the WKT up to the NUL byte and never see the rest.
  EXPECT_EQ(CrsFormProblem(std::string("PROJCS[\"x\"]\0garbage", 20)), "a NUL byte in the text");
}

TEST(ParseCrsOption, RefusesWhatNamesNoCrs) {
  const TestFolder folder("crs_bad_option");
  const std::filesystem::path junk = folder.Path() / "junk.prj";
  WriteText(junk, "GEOGCS[\"half");
  // Some of these fail on their form, such as the empty text and EPSG:x; others have a proper form
  // but define no CRS, such as +proj=nonsense. For junk.prj it is the content of the named file
  // that fails.
  const std::string cases[] = {"", "EPSG:999999", "+proj=nonsense", "tovrel", "EPSG:x",
                               junk.string(), "+proj=tmerc +lon_0=abc",
                               // A transform, not a CRS.
                               "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"};
  for (const std::string& value : cases) {
    SCOPED_TRACE(value);
    try {
      ParseCrsOption(value);
      ADD_FAILURE() << "accepted";
    } catch (const CrsOptionError& error) {
      // Position 0 means that the message starts with the option and its value; the reason after
      // it is left open.
      EXPECT_EQ(std::string(error.what()).find("--crs '" + value + "': "), 0u) << error.what();
    }
  }
}

TEST(CrsSidecar, IsNamedAfterTheDataFile) {
  // Only the last extension is replaced, so c.d.csv becomes c.d.prj and the dot in the folder a.b
  // is left alone. A name without an extension gains one.
  const struct {
    const char* data;
    const char* sidecar;
  } cases[] = {{"survey.txt", "survey.prj"},
               {"out/results.csv", "out/results.prj"},
               {"noextension", "noextension.prj"},
               {"a.b/c.d.csv", "a.b/c.d.prj"}};
  for (const auto& c : cases) EXPECT_EQ(CrsSidecarPath(c.data), c.sidecar) << c.data;
}

TEST(CrsSidecar, RoundTripsTheCrs) {
  const TestFolder folder("crs_sidecar");
  const std::string data = (folder.Path() / "points.txt").string();
  // A missing sidecar is no error: the result is empty and nothing is thrown.
  EXPECT_FALSE(ReadCrsSidecar(data).has_value());
  // Each pass writes to the same points.prj, so a write that left the earlier CRS in place would
  // fail the comparisons of the next pass.
  for (const char* name : {kTmerc, "EPSG:32734", "EPSG:2056"}) {
    SCOPED_TRACE(name);
    const Crs crs = ParseCrsOption(name);
    EXPECT_EQ(WriteCrsSidecar(data, crs), (folder.Path() / "points.prj").string());
    const std::optional<Crs> back = ReadCrsSidecar(data);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(EquivalentCrs(*back, crs));
    // Stricter than equivalence: the text must come back the same, names included.
    EXPECT_EQ(back->Wkt(), crs.Wkt());
  }
}

TEST(CrsSidecar, ThatProjCannotReadNamesTheFile) {
  const TestFolder folder("crs_bad_sidecar");
  const std::string data = (folder.Path() / "points.txt").string();
  const std::string sidecar = (folder.Path() / "points.prj").string();
  // A sidecar that exists but cannot be read must throw; an empty result would look the same as
  // having no sidecar.
  WriteText(sidecar, "PROJCS[\"cut short\",GEOGCS[");
  try {
    ReadCrsSidecar(data);
    ADD_FAILURE() << "read";
  } catch (const CrsFileError& error) {
    EXPECT_EQ(std::string(error.what()).find(sidecar + ": PROJ cannot read it as a CRS ("), 0u)
        << error.what();
  }
}

// A sidecar in degrees beside a survey in metres would label the outputs in degrees; one larger
// than any CRS is refused before a byte of it is read (a sparse file of 60 MB here).
TEST(CrsSidecar, ThatDoesNotFitOrIsTooLargeIsRefusedNamingTheSidecar) {
  const TestFolder folder("crs_misfit_sidecar");
  const std::string data = (folder.Path() / "points.txt").string();
  const std::string sidecar = (folder.Path() / "points.prj").string();
  std::string problem;
  // Built with FromDefinition because ParseCrsOption would refuse EPSG:4326 before there was
  // anything to write.
  WriteText(sidecar, Crs::FromDefinition("EPSG:4326", problem)->Wkt() + "\n");
  try {
    ReadCrsSidecar(data);
    ADD_FAILURE() << "read";
  } catch (const CrsFileError& error) {
    EXPECT_EQ(error.what(),
              sidecar +
                  ": WGS 84 (EPSG:4326) is a geographic CRS, whose coordinates are degrees "
                  "of longitude and latitude; the x and y of " +
                  data + " are metres on a map, which need a projected CRS in metres");
  }
  // The rule that a name is not looked up holds for the content of a sidecar as well.
  WriteText(sidecar, "wgs\n");
  EXPECT_THROW(ReadCrsSidecar(data), CrsFileError);

  const Crs utm = ParseCrsOption("EPSG:32734");
  // Blanks fill the file up to exactly kLargestCrsFile bytes, which must still be read. The
  // subtraction is unsigned, so it needs a WKT shorter than the limit.
  WriteText(sidecar, utm.Wkt() + std::string(kLargestCrsFile - utm.Wkt().size(), ' '));
  EXPECT_TRUE(EquivalentCrs(*ReadCrsSidecar(data), utm));  // exactly the largest
  // 60 << 20 is 60 x 1048576 = 62914560, the size that both messages below give.
  std::filesystem::resize_file(sidecar, 60 << 20);
  try {
    ReadCrsSidecar(data);
    ADD_FAILURE() << "read";
  } catch (const CrsFileError& error) {
    EXPECT_EQ(error.what(), sidecar + ": the CRS sidecar of " + data +
                                " is 62914560 bytes, more than the 1048576 bytes (1 MB) a CRS "
                                "file may hold, so it is not read");
  }
  // The same file named by --crs meets the same limit, but the error is a CrsOptionError that
  // starts with the option.
  try {
    ParseCrsOption(sidecar);
    ADD_FAILURE() << "read";
  } catch (const CrsOptionError& error) {
    EXPECT_EQ(error.what(), "--crs '" + sidecar +
                                "': the file is 62914560 bytes, more than the 1048576 bytes (1 MB) "
                                "a CRS file may hold, so it is not read");
  }
}

TEST(CrsSidecar, ThatCannotBeWrittenSaysWhy) {
  try {
    // Relies on the folder not existing: the sidecar is written beside the data, and its folder is
    // not created for it.
    WriteCrsSidecar("/nonexistent_tovrel_folder/points.txt", ParseCrsOption("EPSG:32734"));
    ADD_FAILURE() << "written";
  } catch (const CrsFileError& error) {
    // Both sides are C strings, so EXPECT_STREQ is needed to compare the text; EXPECT_EQ would
    // compare the pointers.
    EXPECT_STREQ(error.what(),
                 "Error by opening file /nonexistent_tovrel_folder/points.prj: No such file or "
                 "directory");
  }
}

TEST(ResolveCrs, TakesTheOptionBeforeTheSidecar) {
  const TestFolder folder("crs_resolve");
  const std::string data = (folder.Path() / "points.txt").string();
  // With neither an option nor a sidecar there is no CRS, and that is not an error.
  EXPECT_FALSE(ResolveCrs("", data).has_value());
  WriteCrsSidecar(data, ParseCrsOption("EPSG:32734"));
  EXPECT_TRUE(EquivalentCrs(*ResolveCrs("", data), ParseCrsOption("EPSG:32734")));
  // The sidecar still holds EPSG:32734, which is not equivalent to kTmerc, so this result can only
  // come from the option.
  EXPECT_TRUE(EquivalentCrs(*ResolveCrs(kTmerc, data), ParseCrsOption(kTmerc)));
}

}  // namespace
