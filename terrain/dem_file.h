#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "terrain/height_grid.h"

// A DEM as GDAL reads it (GeoTIFF, SRTM .hgt, netCDF, a VRT mosaic of tiles, any raster with a
// north-up geotransform), read by windows, so that only the part a computation needs is held.

// A DEM that cannot be used; the message names the file and the reason.
class DemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A CRS given for the DEM that GDAL does not know: a fault of the command line.
class DemCrsError : public DemError {
 public:
  using DemError::DemError;
};

// Heights beyond these are not metres above sea level: the highest summit stands at 8,849 m, the
// deepest sea floor at 10,935 m below. A maximum beyond 9,000 m is a grid in feet (Everest is
// 29,032 ft), decimetres or centimetres, or a placeholder read as a height.
inline constexpr double kHighestPlausibleM = 9000;
inline constexpr double kLowestPlausibleM = -11000;

// What reading a window found.
struct DemWindowReport {
  long long filledCells = 0;  // holes (nodata or not a number) filled from their neighbours
};

class DemFile {
 public:
  // Opens `path`; `crs` (a CRS as GDAL and PROJ know it: EPSG code, PROJ string or WKT) stands in
  // for the file's own, and is needed when the file has none. Throws DemError.
  static DemFile Open(const std::string& path, const std::string& crs);

  DemFile(DemFile&&) noexcept;
  DemFile& operator=(DemFile&&) noexcept;
  ~DemFile();

  int Width() const;
  int Height() const;
  bool Geographic() const;
  const std::string& CrsWkt() const;   // WKT of the CRS, for PROJ
  const std::string& CrsName() const;  // "WGS 84", "WGS 84 / UTM zone 34S"
  // The whole DEM as a grid without heights (nx, ny, x0, y0, dx, dy, geographic).
  HeightGrid Frame() const;

  // The cells [i0, i0 + ni) × [j0, j0 + nj) (within the DEM), with their holes filled by GDAL's
  // GDALFillNodata from the cells around them. Throws DemError for heights that are not
  // plausibly metres, or for a window without any height.
  // With `factor` > 1 (ni and nj its multiples), each factor × factor block of cells is read as
  // one cell of their mean (GDAL's average resampling, which passes over holes).
  HeightGrid ReadWindow(int i0, int j0, int ni, int nj, DemWindowReport& report,
                        int factor = 1) const;

 private:
  struct Impl;
  explicit DemFile(std::unique_ptr<Impl> impl) noexcept;
  std::unique_ptr<Impl> impl_;
};
