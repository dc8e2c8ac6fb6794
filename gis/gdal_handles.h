#pragma once

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <memory>
#include <optional>
#include <type_traits>

#include "crs/crs.h"

// One owner for each GDAL/OGR handle of the GIS outputs.

struct DatasetCloser {
  void operator()(void* dataset) const noexcept { GDALClose(dataset); }
};
using DatasetPtr = std::unique_ptr<void, DatasetCloser>;

struct SrsReleaser {
  void operator()(OGRSpatialReferenceH srs) const noexcept { OSRRelease(srs); }
};
using SrsPtr = std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, SrsReleaser>;

struct FeatureDestroyer {
  void operator()(OGRFeatureH feature) const noexcept { OGR_F_Destroy(feature); }
};
using FeaturePtr = std::unique_ptr<std::remove_pointer_t<OGRFeatureH>, FeatureDestroyer>;

struct FieldDestroyer {
  void operator()(OGRFieldDefnH field) const noexcept { OGR_Fld_Destroy(field); }
};
using FieldPtr = std::unique_ptr<std::remove_pointer_t<OGRFieldDefnH>, FieldDestroyer>;

// OGR's spatial reference of the CRS, x before y whatever the CRS declares (the order of the
// CSV's columns); null without a CRS or when GDAL cannot read its WKT.
inline SrsPtr MakeSpatialReference(const std::optional<Crs>& crs) {
  if (!crs) return nullptr;
  SrsPtr srs(OSRNewSpatialReference(crs->Wkt().c_str()));
  if (srs) OSRSetAxisMappingStrategy(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}
