/*
 * Writes tables as GeoPackages into a fresh test folder and reads them back through GDAL. The
 * tests cover the full content with and without a coordinate system, a second write over an
 * existing file, and writes that fail. The shared comparison of layer and table does most of the
 * checking; SQL run on the open dataset answers what the layer API is not asked for here.
 */
#include "gis/geopackage.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <charconv>
#include <cstring>
#include <filesystem>

#include "gis/gis_columns.h"
#include "gis/gis_error.h"
#include "gis/gis_output.h"
#include "tests/gis/gdal_read_back.h"
#include "tests/test_files.h"

namespace {

const std::string kFixture =
    std::string(TOVREL_TEST_DATA) + "/gis_csv_quoted_stations_and_extreme_reals.csv";

TEST(WriteGeoPackage, HoldsEveryRowAndFieldOfTheCsvInItsCrs) {
  // GDAL can open a file only through a registered driver, so this comes before the read back.
  GDALAllRegister();
  const TestFolder folder("gis_gpkg");
  const std::string path = (folder.Path() / "density.gpkg").string();
  const CsvTable table = ReadCsvTable(kFixture);
  const Crs crs = ParseCrsOption("+proj=tmerc +lon_0=22 +datum=WGS84 +units=m");
  WriteGeoPackage(table, path, crs);
  // Checked before GDAL opens the file, so that nothing the reading might create beside it can be
  // met here.
  EXPECT_EQ(std::filesystem::directory_iterator(folder.Path())->path().filename(), "density.gpkg");

  const Dataset dataset(path);
  ASSERT_NE(dataset.handle, nullptr);
  EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(dataset.handle)), "GPKG");
  ASSERT_EQ(GDALDatasetGetLayerCount(dataset.handle), 1);
  OGRLayerH const layer = GDALDatasetGetLayer(dataset.handle, 0);
  EXPECT_EQ(OGR_L_GetName(layer), kGpkgLayerName);
  EXPECT_EQ(OGR_L_GetGeomType(layer), wkbPoint);
  ExpectLayerHoldsTable(layer, table);

  OGRSpatialReferenceH const srs = OGR_L_GetSpatialRef(layer);
  ASSERT_NE(srs, nullptr);
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  std::string problem;
  const std::optional<Crs> back = Crs::FromDefinition(wkt, problem);
  CPLFree(wkt);
  ASSERT_TRUE(back.has_value()) << problem;
  // The definition went in as a PROJ string and comes back as WKT, so the two systems are compared
  // by meaning and not by text.
  EXPECT_TRUE(EquivalentCrs(*back, crs));

  // The query's result is a layer owned by the dataset; it must be released through that dataset,
  // before the dataset is closed. The answer is a single feature whose first field is 1 when the
  // spatial index exists.
  OGRLayerH const index = GDALDatasetExecuteSQL(
      dataset.handle, "SELECT HasSpatialIndex('density', 'geom')", nullptr, nullptr);
  ASSERT_NE(index, nullptr);
  OGRFeatureH const answer = OGR_L_GetNextFeature(index);
  EXPECT_EQ(OGR_F_GetFieldAsInteger(answer, 0), 1);
  OGR_F_Destroy(answer);
  GDALDatasetReleaseResultSet(dataset.handle, index);
}

TEST(WriteGeoPackage, WithoutACrsHasALayerWithoutOne) {
  const TestFolder folder("gis_gpkg_no_crs");
  const std::string path = (folder.Path() / "density.gpkg").string();
  WriteGeoPackage(ReadCsvTable(kFixture), path, std::nullopt);
  const Dataset dataset(path);
  ASSERT_NE(dataset.handle, nullptr);
  OGRLayerH const srs = GDALDatasetExecuteSQL(
      dataset.handle, "SELECT srs_id FROM gpkg_geometry_columns", nullptr, nullptr);
  ASSERT_NE(srs, nullptr);
  OGRFeatureH const answer = OGR_L_GetNextFeature(srs);
  // GeoPackage reserves srs_id -1 for an undefined Cartesian system, which differs from 0, the
  // undefined geographic one.
  EXPECT_EQ(OGR_F_GetFieldAsInteger(answer, 0), -1);
  OGR_F_Destroy(answer);
  GDALDatasetReleaseResultSet(dataset.handle, srs);
}

TEST(WriteGeoPackage, ReplacesAnOlderFileWhole) {
  const TestFolder folder("gis_gpkg_again");
  const std::string path = (folder.Path() / "density.gpkg").string();
  CsvTable table = ReadCsvTable(kFixture);
  WriteGeoPackage(table, path, std::nullopt);
  // The second table is cut to one row: had the second write added to the first file or left its
  // rows there, the feature count would be wrong.
  table.rows.resize(1);
  WriteGeoPackage(table, path, std::nullopt);
  const Dataset dataset(path);
  ASSERT_NE(dataset.handle, nullptr);
  ExpectLayerHoldsTable(GDALDatasetGetLayer(dataset.handle, 0), table);
}

TEST(WriteGeoPackage, ThatCannotBeWrittenSaysWhyAndLeavesNothing) {
  const TestFolder folder("gis_gpkg_bad");
  const CsvTable table = ReadCsvTable(kFixture);
  const std::string missing = (folder.Path() / "no_folder" / "density.gpkg").string();
  try {
    WriteGeoPackage(table, missing, std::nullopt);
    ADD_FAILURE() << "written";
  } catch (const GisError& error) {
    // Only the start of the message is fixed; the reason after the colon is left open and printed
    // if the check fails.
    EXPECT_EQ(std::string(error.what()).find("Error by writing file " + missing + ": "), 0u)
        << error.what();
  }
  try {
    // The check made without writing must refuse the same path, and here the whole message is
    // compared.
    CheckGisOutput(missing);
    ADD_FAILURE() << "checked";
  } catch (const GisError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Error by opening file " + missing + ": No such file or directory");
  }
  // A field that is not what its column holds ends the writing; nothing is left behind.
  const std::string path = (folder.Path() / "density.gpkg").string();
  CsvTable bad = table;
  // Column n is an integer column, so 1.5 does not fit it. The row before it is left valid.
  bad.rows[1][*bad.Column("n")] = "1.5";
  EXPECT_THROW(WriteGeoPackage(bad, path, std::nullopt), GisError);
  // The whole folder must be empty, so neither the target nor a temporary file under another name
  // may remain.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
