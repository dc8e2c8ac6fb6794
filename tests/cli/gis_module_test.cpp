// The companion's GIS module (gis/gis_module.h): loaded for a run that needs PROJ or GDAL only,
// and a clear error when it is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gis/gis_module.h"
#include "tests/child_process.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kSurvey = std::string(TOVREL_TEST_DATA) + "/../../examples/survey.txt";

struct ModuleCase {
  const char* name;
  std::vector<std::string> options;  // after the point file and the result file; "@" the folder
  bool sidecar;                      // a .prj beside the point file
  bool loads;
};

class GisModuleLoadTest : public testing::TestWithParam<ModuleCase> {};

// The dynamic loader's own account of the libraries it loads (LD_DEBUG=libs, on standard error)
// says whether the run loaded the module, and with it GDAL and PROJ.
TEST_P(GisModuleLoadTest, TheModuleIsLoadedOnlyForWhatNeedsIt) {
  const ModuleCase& c = GetParam();
  const TestFolder folder("cli_gis_module");
  const fs::path pointFile = folder.Path() / "survey.txt";
  fs::copy_file(kSurvey, pointFile);
  if (c.sidecar) std::ofstream(folder.Path() / "survey.prj") << "EPSG:32734\n";
  std::vector<std::string> arguments{"--quiet", pointFile.string(),
                                     (folder.Path() / "out.dat").string()};
  for (const std::string& option : c.options) {
    arguments.push_back(option.starts_with('@') ? folder.Path().string() + option.substr(1)
                                                : option);
  }
  const fs::path err = folder.Path() / "stderr";
  ASSERT_EQ(RunChild({TOVREL_CLI_PATH, arguments, folder.Path() / "stdout", err,
                      EnvironmentWithout({"LD_DEBUG", "LD_DEBUG_OUTPUT"}, {"LD_DEBUG=libs"})}),
            0)
      << ReadBytes(err);
  const std::string loaderLog = ReadBytes(err);
  EXPECT_EQ(loaderLog.find(kGisModuleFile) != std::string::npos, c.loads) << loaderLog;
  EXPECT_EQ(loaderLog.find("libgdal") != std::string::npos, c.loads);
  EXPECT_EQ(loaderLog.find("libproj") != std::string::npos, c.loads);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GisModuleLoadTest,
    testing::Values(ModuleCase{"Plain", {}, false, false},
                    ModuleCase{"CsvWithoutCrs", {"--csv", "@/out.csv"}, false, false},
                    ModuleCase{"Sidecar", {}, true, true},
                    ModuleCase{"CrsOption", {"--crs", "32734"}, false, true},
                    ModuleCase{"GeoPackage", {"--gpkg", "@/out.gpkg"}, false, true}),
    [](const testing::TestParamInfo<ModuleCase>& run) { return run.param.name; });

// A companion without its module (a copy of the program elsewhere) runs a plain run as ever, its
// CSV with the no-CRS warning, and for a GeoPackage says which file it cannot load and why, before
// the run writes anything.
TEST(GisModuleTest, AMissingModuleIsARunErrorNamingItsFile) {
  const TestFolder folder("cli_gis_module");
  const fs::path root = fs::canonical(folder.Path());
  fs::create_directory(root / "bin");
  const fs::path program = root / "bin" / "tovrel-density-cli";
  fs::copy_file(TOVREL_CLI_PATH, program);
  const fs::path out = root / "stdout";
  const fs::path err = root / "stderr";

  ASSERT_EQ(RunChild({program.string(),
                      {"--quiet", kSurvey, (root / "plain.dat").string(), "--csv",
                       (root / "plain.csv").string()},
                      out,
                      err,
                      {}}),
            0)
      << ReadBytes(err);
  EXPECT_TRUE(fs::exists(root / "plain.dat"));
  EXPECT_TRUE(fs::exists(root / "plain.csv"));
  const std::string sidecar = kSurvey.substr(0, kSurvey.size() - 4) + ".prj";
  EXPECT_EQ(ReadBytes(err), "tovrel-density-cli: warning: no CRS is known (no --crs and no " +
                                sidecar + "); the outputs carry none\n");

  const fs::path result = root / "out.dat";
  const fs::path gpkg = root / "out.gpkg";
  EXPECT_EQ(RunChild({program.string(),
                      {"--quiet", kSurvey, result.string(), "--gpkg", gpkg.string()},
                      out,
                      err,
                      {}}),
            1);
  const std::string module = (root / "lib" / "tovrel-density" / kGisModuleFile).string();
  EXPECT_EQ(ReadBytes(err), "tovrel-density-cli: cannot load the GIS module " + module +
                                ": cannot open shared object file: No such file or directory; "
                                "--gpkg needs it\n");
  EXPECT_EQ(ReadBytes(out), "");
  EXPECT_FALSE(fs::exists(result));
  EXPECT_FALSE(fs::exists(gpkg));
}

}  // namespace
