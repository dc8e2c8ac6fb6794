#pragma once

#include <optional>
#include <string>

// The companion's GIS outputs: the CRS of its outputs (--crs, or the point file's .prj sidecar),
// the CSV's own sidecar, the GeoPackage (--gpkg) and the GeoTIFF grid (--grid, --grid-spacing),
// all made from the CSV's rows after a run that ended as it should.
struct GisOptions {
  std::string crs;                     // --crs; empty: the point file's sidecar, if any
  std::string gpkgFile;                // --gpkg; empty for none
  std::string gridFile;                // --grid; empty for none
  std::optional<double> gridSpacingM;  // --grid-spacing; nothing: from the station spacing

  // Whether the run's CSV rows are needed beyond a --csv file.
  bool WantsTable() const { return !gpkgFile.empty() || !gridFile.empty(); }
};
