/*
 * Runs whole imports and checks the CRS sidecar left beside the point file. ImportWithReport
 * returns the exit status and the report; ReadCrsSidecar then loads the sidecar by the point
 * file's path, and the result is compared with the expected CRS.
 */
#include "import/point_file_crs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "crs/crs.h"
#include "import/import_run.h"
#include "tests/import/import_with_report.h"
#include "tests/test_files.h"

namespace {

const std::string kNamed = std::string(TOVREL_TEST_DATA) + "/import_quoted_names.csv";

TEST(WritePointFileCrs, PutsTheCrsOfThePointFileBesideIt) {
  const TestFolder folder("import_crs");
  const std::string points = (folder.Path() / "points.txt").string();
  const std::string sidecar = (folder.Path() / "points.prj").string();
  const std::vector<std::string> geographic = {"--lon",     "longitude",   "--lat",
                                               "latitude",  "--height",    "height_m",
                                               "--gravity", "gravity_mgal"};
  // For utm, the stations' centre at 22.2°E, 7.375°N lies in zone floor(202.2 / 6) + 1 = 34,
  // north, hence 32634. The bare 32734 is the same zone's southern CRS.
  const struct {
    std::vector<std::string> options;
    const char* crs;  // what the sidecar must hold
  } cases[] = {
      {{"--crs-to", "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m"},
       "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m"},
      {{"--crs-to", "utm"}, "EPSG:32634"},  // the zone the import chose
      {{"--crs-to", "32734"}, "EPSG:32734"},
  };
  // The runs share one output path, so each sidecar is read before the next import.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.crs);
    std::vector<std::string> arguments = {kNamed, points};
    arguments.insert(arguments.end(), geographic.begin(), geographic.end());
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    std::string report;
    ASSERT_EQ(ImportWithReport(arguments, report), 0) << report;
    const std::optional<Crs> written = ReadCrsSidecar(points);
    ASSERT_TRUE(written.has_value()) << report;
    // Compared as CRSs, so the sidecar's text need not match the option's spelling.
    EXPECT_TRUE(EquivalentCrs(*written, ParseCrsOption(c.crs)));
    EXPECT_NE(report.find("wrote the CRS " + written->Label() + " to " + sidecar + "\n"),
              std::string::npos)
        << report;
  }

  // Plane coordinates copied as they are: the CRS of --crs-from.
  std::string report;
  // Latitude stands in for faa and nte only to supply numbers; just the sidecar is checked.
  ASSERT_EQ(ImportWithReport({kNamed, points, "--x", "longitude", "--y", "latitude", "--faa",
                              "latitude", "--nte", "latitude", "--crs-from", "EPSG:32734"},
                             report),
            0)
      << report;
  EXPECT_TRUE(EquivalentCrs(*ReadCrsSidecar(points), ParseCrsOption("EPSG:32734")));
}

}  // namespace
