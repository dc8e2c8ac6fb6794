/*
 * Opens a raster through GDAL and reads rectangular windows of it as float heights. Open checks
 * the grid and the CRS once and keeps what it learned in Impl, so that Frame and ReadWindow can
 * rely on an axis-aligned grid with nonzero steps. ReadWindow reads the cells, marks the holes
 * with one value, checks the range of the remaining heights and then fills the holes; the marking
 * has to come first, or a nodata value would count as a height. GDAL failures that stop the work
 * are thrown as DemError.
 */
#include "terrain/dem_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "gdal.h"
#include "gdal_alg.h"
#include "ogr_srs_api.h"

namespace {

// A GDAL dataset handle is a void pointer, so the owner needs a deleter that calls GDALClose;
// unique_ptr skips it for a null handle, as after a failed open.
struct DatasetCloser {
  void operator()(void* dataset) const noexcept { GDALClose(dataset); }
};
using DatasetPtr = std::unique_ptr<void, DatasetCloser>;

struct SrsReleaser {
  void operator()(void* srs) const noexcept { OSRRelease(static_cast<OGRSpatialReferenceH>(srs)); }
};
using SrsPtr = std::unique_ptr<void, SrsReleaser>;

// GDAL's last error message, or `fallback`.
std::string GdalReason(const char* fallback) {
  // GDAL keeps its last message until another error or a reset, so callers run CPLErrorReset
  // before the call they report on. The text is copied out of GDAL's buffer.
  const char* message = CPLGetLastErrorMsg();
  return message != nullptr && *message != '\0' ? message : fallback;
}

// 64 MiB, or 67,108,864 bytes; the limit holds for the whole process, not for one dataset.
constexpr GIntBig kDemCacheBytes = 64 << 20;

// The value that marks the holes in the window handed to GDALFillNodata.
constexpr float kHole = -3.0e38f;

}  // namespace

struct DemFile::Impl {
  std::string path;
  DatasetPtr dataset;
  // Borrowed from the dataset: valid while that is open, and not released on its own.
  GDALRasterBandH band = nullptr;
  int width = 0, height = 0;
  double transform[6] = {};
  bool geographic = false;
  std::string wkt, name;
  bool hasNodata = false;
  double nodata = 0;
};

DemFile::DemFile(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
// These are defaulted here, where Impl is complete, because unique_ptr needs its size to delete
// it. A moved-from DemFile has a null impl_, so its getters must not be called.
DemFile::DemFile(DemFile&&) noexcept = default;
DemFile& DemFile::operator=(DemFile&&) noexcept = default;
DemFile::~DemFile() = default;

DemFile DemFile::Open(const std::string& path, const std::string& crs) {
  GDALAllRegister();
  // Each window is read once: GDAL's block cache (by default a share of the machine's memory)
  // would only add to the window's own memory.
  GDALSetCacheMax64(kDemCacheBytes);
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  CPLErrorReset();
  // The quiet handler stops GDAL from printing the error but still records it for GdalReason. The
  // pop must follow the open directly, so that no throw leaves the handler installed.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  impl->dataset.reset(GDALOpen(path.c_str(), GA_ReadOnly));
  CPLPopErrorHandler();
  if (!impl->dataset) {
    throw DemError("cannot open the DEM " + path + ": " + GdalReason("GDAL knows no such raster"));
  }
  GDALDatasetH dataset = impl->dataset.get();
  if (GDALGetRasterCount(dataset) < 1) throw DemError("the DEM " + path + " has no raster band");
  impl->band = GDALGetRasterBand(dataset, 1);
  impl->width = GDALGetRasterXSize(dataset);
  impl->height = GDALGetRasterYSize(dataset);
  if (GDALGetGeoTransform(dataset, impl->transform) != CE_None) {
    throw DemError("the DEM " + path + " has no georeferencing (no geotransform)");
  }
  // GDAL has x = t[0] + i·t[1] + j·t[2] and y = t[3] + i·t[4] + j·t[5]. HeightGrid holds no cross
  // terms and divides by dx and dy, so t[2] and t[4] must be 0 and t[1] and t[5] must not.
  if (impl->transform[2] != 0 || impl->transform[4] != 0 || impl->transform[1] == 0 ||
      impl->transform[5] == 0) {
    throw DemError("the DEM " + path +
                   " is rotated or sheared; warp it to a north-up grid first (gdalwarp)");
  }
  SrsPtr srs(OSRNewSpatialReference(nullptr));
  auto* handle = static_cast<OGRSpatialReferenceH>(srs.get());
  if (!crs.empty()) {
    if (OSRSetFromUserInput(handle, crs.c_str()) != OGRERR_NONE) {
      throw DemCrsError("--dem-crs '" + crs + "' is not a CRS that GDAL knows");
    }
  } else {
    const char* own = GDALGetProjectionRef(dataset);
    // OSRImportFromWkt moves the pointer it is given along the text, so own no longer points to
    // the start afterwards.
    if (own == nullptr || *own == '\0' || OSRImportFromWkt(handle, const_cast<char**>(&own)) !=
                                               OGRERR_NONE) {
      throw DemError("the DEM " + path + " has no CRS; give it with --dem-crs");
    }
  }
  if (!OSRIsGeographic(handle) && !OSRIsProjected(handle)) {
    throw DemError("the CRS of the DEM " + path + " is neither geographic nor projected");
  }
  impl->geographic = OSRIsGeographic(handle) != 0;
  if (!impl->geographic) {
    // Metres per unit of the CRS: the international foot gives 0.3048 and is refused. A geographic
    // CRS counts in degrees and skips this test.
    const double metres = OSRGetLinearUnits(handle, nullptr);
    if (std::abs(metres - 1) > 1e-9) {
      throw DemError("the DEM " + path + " is in a projected CRS whose unit is not the metre");
    }
  }
  char* wkt = nullptr;
  const char* const options[] = {"FORMAT=WKT2_2019", nullptr};
  if (OSRExportToWktEx(handle, &wkt, options) != OGRERR_NONE || wkt == nullptr) {
    CPLFree(wkt);
    throw DemError("the CRS of the DEM " + path + " cannot be written as WKT");
  }
  // GDAL allocated the text, so it is copied before CPLFree; the failure branch above frees it
  // too, null or not.
  impl->wkt = wkt;
  CPLFree(wkt);
  const char* name = OSRGetName(handle);
  impl->name = name != nullptr ? name : "unnamed CRS";
  int hasNodata = 0;
  // The flag decides whether there is a nodata value, as the call returns a number even for a band
  // that declares none.
  impl->nodata = GDALGetRasterNoDataValue(impl->band, &hasNodata);
  impl->hasNodata = hasNodata != 0;
  return DemFile(std::move(impl));
}

int DemFile::Width() const { return impl_->width; }
int DemFile::Height() const { return impl_->height; }
bool DemFile::Geographic() const { return impl_->geographic; }
const std::string& DemFile::CrsWkt() const { return impl_->wkt; }
const std::string& DemFile::CrsName() const { return impl_->name; }

HeightGrid DemFile::Frame() const {
  // The heights stay empty, so At must not be called on this grid.
  HeightGrid grid;
  grid.nx = impl_->width;
  grid.ny = impl_->height;
  grid.geographic = impl_->geographic;
  grid.x0 = impl_->transform[0];
  grid.dx = impl_->transform[1];
  grid.y0 = impl_->transform[3];
  grid.dy = impl_->transform[5];
  return grid;
}

HeightGrid DemFile::ReadWindow(int i0, int j0, int ni, int nj, DemWindowReport& report,
                               int factor) const {
  const Impl& m = *impl_;
  HeightGrid grid = Frame();
  factor = std::max(1, factor);
  // Whole blocks only: ni = 10 with factor 4 gives bx = 2, and ni becomes 8 below, leaving out the
  // last two columns.
  const int bx = ni / factor, by = nj / factor;
  grid.nx = bx;
  grid.ny = by;
  grid.dx *= factor;
  grid.dy *= factor;
  // The corner is counted in the file's own cells, so it uses the unscaled step: i0 = 100 at 30 m
  // lies 3,000 m from the DEM's corner, whatever the factor.
  grid.x0 = m.transform[0] + i0 * m.transform[1];
  grid.y0 = m.transform[3] + j0 * m.transform[5];
  ni = bx * factor;
  nj = by * factor;
  // The cast comes before the product, which could overflow an int: 50,000 × 50,000 is 2.5
  // billion.
  const std::size_t count = static_cast<std::size_t>(bx) * by;
  // Read as float, GDAL's own conversion, so that a window costs 4 bytes a cell; the nodata
  // value is compared as that float, as GDAL compares it.
  grid.heights.resize(count);
  CPLErrorReset();
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = factor > 1 ? GRIORA_Average : GRIORA_NearestNeighbour;
  if (GDALRasterIOEx(m.band, GF_Read, i0, j0, ni, nj, grid.heights.data(), bx, by, GDT_Float32,
                     0, 0, &extra) != CE_None) {
    throw DemError("cannot read the DEM " + m.path + ": " + GdalReason("a read failed"));
  }
  // A nodata value beyond float range must not be cast, as the result would be undefined. A NaN
  // one fails this comparison too, and its cells are caught by isfinite below.
  const bool nodataIsFloat = m.hasNodata && std::abs(m.nodata) <= std::numeric_limits<float>::max();
  const float nodata = nodataIsFloat ? static_cast<float>(m.nodata) : 0.0f;
  long long holes = 0;
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (float& h : grid.heights) {
    if (!std::isfinite(h) || (nodataIsFloat && h == nodata)) {
      h = kHole;
      ++holes;
      continue;
    }
    low = std::min(low, static_cast<double>(h));
    high = std::max(high, static_cast<double>(h));
  }
  // Tested before the range, because without a height low and high are still infinities that pass
  // that check, and the fill would have nothing to start from.
  if (holes == static_cast<long long>(count)) {
    throw DemError("the DEM " + m.path + " has no height around the stations (only nodata)");
  }
  if (high > kHighestPlausibleM || low < kLowestPlausibleM) {
    char text[256];
    std::snprintf(text, sizeof text,
                  " holds heights from %.6g to %.6g, beyond what Earth has in metres "
                  "(%.0f to %.0f m): feet, decimetres or a placeholder that is not declared as "
                  "nodata?",
                  low, high, kLowestPlausibleM, kHighestPlausibleM);
    throw DemError("the DEM " + m.path + text);
  }
  if (holes > 0) {
    GDALDriverH memory = GDALGetDriverByName("MEM");
    DatasetPtr scratch(GDALCreate(memory, "", bx, by, 1, GDT_Float32, nullptr));
    if (!scratch) throw DemError("cannot fill the holes of the DEM " + m.path);
    GDALRasterBandH band = GDALGetRasterBand(scratch.get(), 1);
    // With no mask band given, GDALFillNodata takes the holes from the band's nodata value, so
    // this must be the same kHole that was written into the cells.
    GDALSetRasterNoDataValue(band, kHole);
    if (GDALRasterIO(band, GF_Write, 0, 0, bx, by, grid.heights.data(), bx, by, GDT_Float32, 0,
                     0) != CE_None ||
        GDALFillNodata(band, nullptr, std::max(bx, by), 0, 0, nullptr, nullptr, nullptr) !=
            CE_None ||
        GDALRasterIO(band, GF_Read, 0, 0, bx, by, grid.heights.data(), bx, by, GDT_Float32, 0,
                     0) != CE_None) {
      throw DemError("cannot fill the holes of the DEM " + m.path + ": " +
                     GdalReason("GDALFillNodata failed"));
    }
    // Added, not set, so one report can sum several windows; with a factor above 1 it counts
    // blocks, not cells of the file.
    report.filledCells += holes;
  }
  return grid;
}
