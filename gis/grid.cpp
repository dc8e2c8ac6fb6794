#include "gis/grid.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdalgrid.h>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "files/file_error.h"
#include "gis/gdal_handles.h"
#include "gis/gis_error.h"
#include "gis/gis_output.h"

namespace {

// Cells gridded at a time: a strip of rows, so that a large raster needs no buffer of its size.
constexpr std::int64_t kStripCells = 1 << 22;

// The options come from GDAL's C allocator and so go back through CPLFree, not delete.
struct GridOptionsFree {
  void operator()(void* options) const noexcept { CPLFree(options); }
};
struct GridContextFree {
  void operator()(GDALGridContext* context) const noexcept { GDALGridContextFree(context); }
};

// GDAL's progress callback over the gridding of a strip, which it calls as the rows are done:
// FALSE, which ends the gridding, once a stop is requested.
int CPL_STDCALL StopProgress(double /*done*/, const char* /*message*/, void* stop) {
  const auto poll = reinterpret_cast<GisStop>(stop);
  return poll != nullptr && poll() ? FALSE : TRUE;
}

}  // namespace

namespace {

// The CRS as a GIS compares it: the text of WKT2:2019, empty when GDAL cannot write it.
std::string ComparedText(OGRSpatialReferenceH srs) {
  const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
  char* text = nullptr;
  std::string result;
  if (srs != nullptr && OSRExportToWktEx(srs, &text, options) == OGRERR_NONE && text != nullptr) {
    result = text;
  }
  CPLFree(text);
  return result;
}

// GeoTIFF's keys name a CRS of the database by its code, which a GIS compares, and hold another
// by its parameters: read back, such a custom one comes with other names of its parts than the
// WKT of the .prj and the GeoPackage, so that a GIS takes the grid for another CRS. Its CRS then
// goes, as that WKT, into GDAL's sidecar <grid>.aux.xml, which GDAL reads before the keys; a CRS
// the keys hold as it is gets none.
void KeepCrsText(const std::string& part, const Crs& crs, const GisWriteFailure& fail) {
  const SrsPtr wanted = MakeSpatialReference(crs);
  if (wanted && OSRGetAuthorityCode(wanted.get(), nullptr) != nullptr) return;
  DatasetPtr written(GDALOpen(part.c_str(), GA_ReadOnly));
  if (!written) fail("GDAL cannot read the grid back");
  const std::string expected = ComparedText(wanted.get());
  if (ComparedText(GDALGetSpatialRef(written.get())) == expected) return;
  CPLErrorReset();
  if (GDALSetSpatialRef(written.get(), wanted.get()) != CE_None) {
    fail("GDAL cannot take the CRS " + crs.Label());
  }
  written.reset();
  if (CPLGetLastErrorType() >= CE_Failure) fail(CPLGetLastErrorMsg());
}

}  // namespace

void WriteGrid(const std::vector<GridBand>& bands, const GridPlan& plan, const std::string& path,
               const std::optional<Crs>& crs) {
  try {
    const std::unique_ptr<TemporaryOutput> output = GisTemporary(path);
    WriteGridPart(bands, plan, path, crs, nullptr);
    CommitGisOutput(*output);
  } catch (const FileError& error) {
    throw GisError(error.what());
  }
}

namespace {

// The GeoTIFF of the plan's cells with a band of 32-bit floats for each quantity, compressed in
// tiles, with the plan's geotransform and `crs`.
DatasetPtr CreateGridDataset(GDALDriverH driver, const std::string& part, std::size_t bandCount,
                             const GridPlan& plan, const std::optional<Crs>& crs,
                             const GisWriteFailure& fail) {
  char** options = nullptr;
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  options = CSLSetNameValue(options, "PREDICTOR", "3");
  options = CSLSetNameValue(options, "TILED", "YES");
  options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
  DatasetPtr dataset(GDALCreate(driver, part.c_str(), static_cast<int>(plan.columns),
                                static_cast<int>(plan.rows), static_cast<int>(bandCount),
                                GDT_Float32, options));
  CSLDestroy(options);
  if (!dataset) fail.Gdal();
  double geoTransform[6] = {plan.west, plan.spacingM, 0, plan.north, 0, -plan.spacingM};
  if (GDALSetGeoTransform(dataset.get(), geoTransform) != CE_None) fail.Gdal();
  if (crs) {
    const SrsPtr srs = MakeSpatialReference(crs);
    if (!srs || GDALSetSpatialRef(dataset.get(), srs.get()) != CE_None) {
      fail("GDAL cannot take the CRS " + crs->Label());
    }
  }
  return dataset;
}

// Grids `band` into `raster` strip by strip from the north, testing `stop` before each strip.
void WriteGridBand(GDALRasterBandH raster, const GridBand& band, const GridPlan& plan,
                   const std::string& path, GisStop stop, const GisWriteFailure& fail) {
  const auto stopped = [stop] { return stop != nullptr && stop(); };
  GDALSetDescription(raster, band.name.c_str());
  GDALSetRasterUnitType(raster, band.unit.c_str());
  GDALSetRasterNoDataValue(raster, kGridNodata);

  const std::string algorithm = "invdistnn:power=" + GridNumberText(kGridPower) +
                                ":smoothing=0:radius=" + GridNumberText(plan.nodataLimitM) +
                                ":max_points=" + std::to_string(kGridMaxPoints) +
                                ":min_points=1:nodata=" + GridNumberText(kGridNodata);
  GDALGridAlgorithm kind{};
  void* rawOptions = nullptr;
  if (ParseAlgorithmAndOptions(algorithm.c_str(), &kind, &rawOptions) != CE_None) fail.Gdal();
  const std::unique_ptr<void, GridOptionsFree> gridOptions(rawOptions);
  const std::unique_ptr<GDALGridContext, GridContextFree> context(
      GDALGridContextCreate(kind, gridOptions.get(), static_cast<GUInt32>(band.value.size()),
                            band.x.data(), band.y.data(), band.value.data(), TRUE));
  if (!context) fail.Gdal();

  const int columns = static_cast<int>(plan.columns);
  const std::int64_t stripRows = std::max<std::int64_t>(1, kStripCells / plan.columns);
  std::vector<float> strip(static_cast<std::size_t>(std::min(stripRows, plan.rows) * columns));
  std::vector<float> flipped(strip.size());
  for (std::int64_t top = 0; top < plan.rows; top += stripRows) {
    if (stopped()) throw GisStopped("stopped while writing " + path);
    const std::int64_t count = std::min(stripRows, plan.rows - top);
    const double stripNorth = plan.north - static_cast<double>(top) * plan.spacingM;
    const double stripSouth = stripNorth - static_cast<double>(count) * plan.spacingM;
    const double east = plan.west + static_cast<double>(columns) * plan.spacingM;
    // GDAL's rows run from the strip's south edge up; the raster's from its north edge down.
    if (GDALGridContextProcess(context.get(), plan.west, east, stripSouth, stripNorth,
                               static_cast<GUInt32>(columns), static_cast<GUInt32>(count),
                               GDT_Float32, strip.data(), StopProgress,
                               reinterpret_cast<void*>(stop)) != CE_None) {
      if (stopped()) throw GisStopped("stopped while writing " + path);
      fail.Gdal();
    }
    for (std::int64_t r = 0; r < count; ++r) {
      std::copy_n(strip.begin() + (count - 1 - r) * columns, columns,
                  flipped.begin() + r * columns);
    }
    if (GDALRasterIO(raster, GF_Write, 0, static_cast<int>(top), columns, static_cast<int>(count),
                     flipped.data(), columns, static_cast<int>(count), GDT_Float32, 0,
                     0) != CE_None) {
      fail.Gdal();
    }
  }
}

}  // namespace

void WriteGridPart(const std::vector<GridBand>& bands, const GridPlan& plan,
                   const std::string& path, const std::optional<Crs>& crs, GisStop stop) {
  GDALAllRegister();
  const GdalProblems problems;
  const GisWriteFailure fail(path, problems);
  if (bands.empty()) fail("no quantity to grid");
  const std::string part = GisPartPath(path);
  DiscardGisOutput(path);
  GDALDriverH const driver = GDALGetDriverByName("GTiff");
  if (driver == nullptr) fail("GDAL has no GeoTIFF driver");
  // A block cache of a few strips, so that the tiles are compressed and written as the strips
  // go rather than all at the close, which no stop can cut short.
  constexpr GIntBig kCacheBytes = GIntBig{64} << 20;
  if (GDALGetCacheMax64() > kCacheBytes) GDALSetCacheMax64(kCacheBytes);
  try {
    DatasetPtr dataset = CreateGridDataset(driver, part, bands.size(), plan, crs, fail);
    for (std::size_t b = 0; b < bands.size(); ++b) {
      WriteGridBand(GDALGetRasterBand(dataset.get(), static_cast<int>(b) + 1), bands[b], plan,
                    path, stop, fail);
    }
    CPLErrorReset();
    dataset.reset();
    if (CPLGetLastErrorType() >= CE_Failure) fail.Gdal();
    if (crs) KeepCrsText(part, *crs, fail);
  } catch (...) {
    DiscardGisOutput(path);
    throw;
  }
}
