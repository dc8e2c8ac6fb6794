#include "crs/crs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/test_files.h"

namespace {

constexpr char kTmerc[] = "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m";

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ParseCrsOption, ReadsEveryWayOfNamingACrs) {
  const TestFolder folder("crs_option");
  const Crs utm = ParseCrsOption("EPSG:32734");
  const std::filesystem::path wktFile = folder.Path() / "utm.prj";
  WriteText(wktFile, utm.Wkt() + "\r\n");
  const struct {
    std::string value;
    const char* sameAs;
  } cases[] = {
      {"32734", "EPSG:32734"},
      {utm.Wkt(), "EPSG:32734"},
      {wktFile.string(), "EPSG:32734"},
      {kTmerc, "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m +type=crs"},
      {"  EPSG:4326 ", "EPSG:4326"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Crs crs = ParseCrsOption(c.value);
    std::string problem;
    const std::optional<Crs> expected = Crs::FromDefinition(c.sameAs, problem);
    ASSERT_TRUE(expected) << problem;
    EXPECT_TRUE(EquivalentCrs(crs, *expected));
  }
  EXPECT_FALSE(EquivalentCrs(utm, ParseCrsOption(kTmerc)));
  EXPECT_EQ(utm.Label(), "WGS 84 / UTM zone 34S (EPSG:32734)");
  EXPECT_EQ(ParseCrsOption(kTmerc).Label().find("+proj=tmerc"), 0u);
  EXPECT_TRUE(ParseCrsOption("4326").IsGeographic());
  EXPECT_FALSE(utm.IsGeographic());
}

TEST(ParseCrsOption, RefusesWhatNamesNoCrs) {
  const TestFolder folder("crs_bad_option");
  const std::filesystem::path junk = folder.Path() / "junk.prj";
  WriteText(junk, "GEOGCS[\"half");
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
      EXPECT_EQ(std::string(error.what()).find("--crs '" + value + "': "), 0u) << error.what();
    }
  }
}

TEST(CrsSidecar, IsNamedAfterTheDataFile) {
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
  EXPECT_FALSE(ReadCrsSidecar(data).has_value());
  for (const char* name : {kTmerc, "EPSG:32734", "EPSG:4326"}) {
    SCOPED_TRACE(name);
    const Crs crs = ParseCrsOption(name);
    EXPECT_EQ(WriteCrsSidecar(data, crs), (folder.Path() / "points.prj").string());
    const std::optional<Crs> back = ReadCrsSidecar(data);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(EquivalentCrs(*back, crs));
    EXPECT_EQ(back->Wkt(), crs.Wkt());
  }
}

TEST(CrsSidecar, ThatProjCannotReadNamesTheFile) {
  const TestFolder folder("crs_bad_sidecar");
  const std::string data = (folder.Path() / "points.txt").string();
  const std::string sidecar = (folder.Path() / "points.prj").string();
  WriteText(sidecar, "PROJCS[\"cut short\",GEOGCS[");
  try {
    ReadCrsSidecar(data);
    ADD_FAILURE() << "read";
  } catch (const CrsFileError& error) {
    EXPECT_EQ(std::string(error.what()).find(sidecar + ": PROJ cannot read it as a CRS ("), 0u)
        << error.what();
  }
}

TEST(CrsSidecar, ThatCannotBeWrittenSaysWhy) {
  try {
    WriteCrsSidecar("/nonexistent_tovrel_folder/points.txt", ParseCrsOption("EPSG:32734"));
    ADD_FAILURE() << "written";
  } catch (const CrsFileError& error) {
    EXPECT_STREQ(error.what(),
                 "Error by opening file /nonexistent_tovrel_folder/points.prj: No such file or "
                 "directory");
  }
}

TEST(ResolveCrs, TakesTheOptionBeforeTheSidecar) {
  const TestFolder folder("crs_resolve");
  const std::string data = (folder.Path() / "points.txt").string();
  EXPECT_FALSE(ResolveCrs("", data).has_value());
  WriteCrsSidecar(data, ParseCrsOption("EPSG:32734"));
  EXPECT_TRUE(EquivalentCrs(*ResolveCrs("", data), ParseCrsOption("EPSG:32734")));
  EXPECT_TRUE(EquivalentCrs(*ResolveCrs(kTmerc, data), ParseCrsOption(kTmerc)));
}

}  // namespace
