/*
 * Opens a written dataset, walks its layer in step with the CSV table it should hold, and reports
 * each difference as a test failure. The table is the reference: its headings give the expected
 * field names and types, its texts the expected values, compared as exact doubles where they are
 * real. Coordinate systems take a separate path, from layer to WKT to Crs, so that a test can
 * compare them in the program's own terms. GDAL's drivers must be registered before a dataset is
 * opened.
 */
#pragma once

// Reading the GIS outputs back as a GIS does, through GDAL's own API, for the tests of the
// writers and of the companion.

#include <cpl_conv.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "crs/crs.h"
#include "gis/csv_table.h"
#include "gis/gis_columns.h"
#include "results/csv_types.h"

// std::from_chars ignores the locale and gives the nearest double. Text that it cannot parse
// leaves 0.
inline double ExactNumber(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Unlike ==, this tells -0 from 0 and accepts a NaN with the same bits.
inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Owns the GDAL handle, which is null if opening failed, so a test has to check it first. Layers
// taken from it are valid only while this object lives.
struct Dataset {
  explicit Dataset(const std::string& path)
      : handle(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr,
                          nullptr)) {}
  ~Dataset() {
    if (handle != nullptr) GDALClose(handle);
  }
  GDALDatasetH handle;
};

// Whether every point number of the table is a whole one (the point field an integer then).
inline bool HasWholePoints(const CsvTable& table) {
  const std::optional<std::size_t> point = table.Column("point");
  if (!point) return true;
  for (const std::vector<std::string>& row : table.rows) {
    // One fractional number decides for the whole column, since a layer field has a single type
    // for all features.
    if (!IsWholePointNumber(ExactNumber(row[*point]))) return false;
  }
  return true;
}

// Every feature against its row: the order, the point, every field typed and with the CSV's value.
inline void ExpectLayerHoldsTable(OGRLayerH layer, const CsvTable& table) {
  OGRFeatureDefnH const definition = OGR_L_GetLayerDefn(layer);
  // A failed ASSERT leaves only this function; the calling test goes on. Equal counts here let the
  // loops below use one index for columns and fields.
  ASSERT_EQ(OGR_FD_GetFieldCount(definition), static_cast<int>(table.columns.size()));
  const bool whole = HasWholePoints(table);
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    OGRFieldDefnH const field = OGR_FD_GetFieldDefn(definition, static_cast<int>(c));
    EXPECT_EQ(OGR_Fld_GetNameRef(field), GpkgFieldName(table.columns[c]));
    const GisFieldKind kind = CsvColumnKind(table.columns[c], whole);
    const OGRFieldType expected = kind == GisFieldKind::kInteger     ? OFTInteger
                                  : kind == GisFieldKind::kInteger64 ? OFTInteger64
                                  : kind == GisFieldKind::kReal      ? OFTReal
                                                                     : OFTString;
    EXPECT_EQ(OGR_Fld_GetType(field), expected) << table.columns[c];
  }
  ASSERT_EQ(OGR_L_GetFeatureCount(layer, TRUE), static_cast<GIntBig>(table.rows.size()));
  OGR_L_ResetReading(layer);
  // The table must have x and y columns; their texts are also what the geometry is checked
  // against.
  const std::size_t x = *table.Column("x");
  const std::size_t y = *table.Column("y");
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    OGRFeatureH const feature = OGR_L_GetNextFeature(layer);
    ASSERT_NE(feature, nullptr);
    const std::vector<std::string>& row = table.rows[r];
    // Feature ids start at 1, so row 0 must be feature 1: this is what pins the order of writing.
    EXPECT_EQ(OGR_F_GetFID(feature), static_cast<GIntBig>(r + 1));
    OGRGeometryH const point = OGR_F_GetGeometryRef(feature);
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(SameBits(OGR_G_GetX(point, 0), ExactNumber(row[x])));
    EXPECT_TRUE(SameBits(OGR_G_GetY(point, 0), ExactNumber(row[y])));
    for (std::size_t c = 0; c < row.size(); ++c) {
      SCOPED_TRACE("row " + std::to_string(r + 1) + ", " + table.columns[c] + " '" + row[c] + "'");
      const int index = static_cast<int>(c);
      // An empty text stands for null and has to be handled before the conversions, as std::stoi
      // throws on it.
      if (row[c].empty()) {
        EXPECT_TRUE(OGR_F_IsFieldNull(feature, index));
        continue;
      }
      ASSERT_TRUE(OGR_F_IsFieldSetAndNotNull(feature, index));
      switch (CsvColumnKind(table.columns[c], whole)) {
        case GisFieldKind::kInteger:
          EXPECT_EQ(OGR_F_GetFieldAsInteger(feature, index), std::stoi(row[c]));
          break;
        case GisFieldKind::kInteger64:
          // Compared as doubles because the text may have an exponent: 1e+15 is read whole here,
          // where an integer parser would stop after the 1.
          EXPECT_EQ(static_cast<double>(OGR_F_GetFieldAsInteger64(feature, index)),
                    ExactNumber(row[c]));
          break;
        case GisFieldKind::kReal:
          // SQLite stores -0 as 0: the one real that comes back other than written.
          EXPECT_TRUE(SameBits(OGR_F_GetFieldAsDouble(feature, index),
                               row[c] == "-0" ? 0.0 : ExactNumber(row[c])))
              << OGR_F_GetFieldAsDouble(feature, index);
          break;
        case GisFieldKind::kText:
          EXPECT_EQ(OGR_F_GetFieldAsString(feature, index), row[c]);
          break;
      }
    }
    // The feature belongs to the caller, while its geometry and strings belong to the feature and
    // end with it.
    OGR_F_Destroy(feature);
  }
  EXPECT_EQ(OGR_L_GetNextFeature(layer), nullptr);
}

// The CRS of a layer or a raster's WKT, as crs/ reads it; nothing without one.
inline std::optional<Crs> CrsOfWkt(const char* wkt) {
  if (wkt == nullptr || *wkt == '\0') return std::nullopt;
  std::string problem;
  return Crs::FromDefinition(wkt, problem);
}

inline std::optional<Crs> CrsOfLayer(OGRLayerH layer) {
  OGRSpatialReferenceH const srs = OGR_L_GetSpatialRef(layer);
  if (srs == nullptr) return std::nullopt;
  // OSRExportToWkt allocates the text, which CPLFree must release, and only after the Crs has been
  // made from it. The spatial reference itself stays the layer's and is not released.
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  std::optional<Crs> crs = CrsOfWkt(wkt);
  CPLFree(wkt);
  return crs;
}
