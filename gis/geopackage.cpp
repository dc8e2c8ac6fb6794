/*
 * Writes a table of CSV texts as a GeoPackage layer of points, one feature for each row. The entry
 * points for a table and for a stream first run through the rows to learn whether the point
 * numbers are whole, because the field types are fixed before the first feature is written. They
 * then start the rows again and hand them to WriteGeoPackageRows, which fills the part file. Only
 * WriteGeoPackage commits the output itself.
 */
#include "gis/geopackage.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "files/file_error.h"
#include "gis/gdal_handles.h"
#include "gis/gis_columns.h"
#include "gis/gis_error.h"
#include "gis/gis_output.h"
#include "results/csv_types.h"

namespace {

// The whole text as a number of type T, or nothing.
template <typename T>
std::optional<T> WholeNumber(const std::string& text) {
  T value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The number must use up the text: "12 " and "1.5" read as an integer both leave characters over
  // and give nothing, and so does an empty text.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

void WriteGeoPackage(const CsvTable& table, const std::string& path,
                     const std::optional<Crs>& crs) {
  try {
    const std::unique_ptr<TemporaryOutput> output = GisTemporary(path);
    WriteGeoPackagePart(table, path, crs, nullptr);
    output->Commit();
  } catch (const FileError& error) {
    throw GisError(error.what());
  }
}

namespace {

// Whether every point number of the rows is a whole number: the point field is then an integer.
bool WholePointsOf(const std::vector<std::string>& columns,
                   const std::function<bool(std::vector<std::string>& row)>& nextRow) {
  std::size_t pointColumn = columns.size();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == "point") pointColumn = i;
  }
  // Without a point column the answer is true and no row is taken from the source.
  if (pointColumn == columns.size()) return true;
  std::vector<std::string> row;
  while (nextRow(row)) {
    if (pointColumn >= row.size()) continue;
    const auto value = WholeNumber<double>(row[pointColumn]);
    // The first "12.5", or a cell that is empty or no number, settles the answer and leaves the
    // source partway through its rows, so the caller has to start it again.
    if (!value || !IsWholePointNumber(*value)) return false;
  }
  return true;
}

}  // namespace

void WriteGeoPackagePart(const CsvTable& table, const std::string& path,
                         const std::optional<Crs>& crs, GisStop stop) {
  std::size_t next = 0;
  const auto nextRow = [&](std::vector<std::string>& row) {
    if (next >= table.rows.size()) return false;
    row = table.rows[next++];
    return true;
  };
  const bool wholePoints = WholePointsOf(table.columns, nextRow);
  // The scan above has moved `next` on; without the reset the rows it took would be lacking in the
  // layer.
  next = 0;
  WriteGeoPackageRows(
      table.columns,
      [&](std::vector<std::string>& row) {
        if (next >= table.rows.size()) return false;
        row = table.rows[next++];
        return true;
      },
      path, crs, stop, wholePoints);
}

void WriteGeoPackageStream(CsvRowStream& rows, const std::string& path,
                           const std::optional<Crs>& crs, GisStop stop) {
  // One read of the rows ahead of the writing, for the point field's type.
  const auto nextRow = [&](std::vector<std::string>& row) { return rows.Next(row); };
  const bool wholePoints = WholePointsOf(rows.Columns(), nextRow);
  // Rewind also reads the header anew, so the columns are passed on only after it. During the scan
  // only the stream's own stop is asked; `stop` serves the writing.
  rows.Rewind();
  WriteGeoPackageRows(rows.Columns(), nextRow, path, crs, stop, wholePoints);
}

namespace {

// The layer of points in `crs` with a field for each column; returns the kinds of the columns.
std::vector<GisFieldKind> CreatePointLayer(GDALDatasetH dataset,
                                           const std::vector<std::string>& columns,
                                           const std::optional<Crs>& crs, bool wholePoints,
                                           const GisWriteFailure& fail, OGRLayerH& layer) {
  // Without a CRS the layer is in the GeoPackage's undefined Cartesian system (srs_id -1), not
  // OGR's default, the undefined geographic one: the coordinates are metres, not degrees.
  const SrsPtr srs = crs ? MakeSpatialReference(crs)
                         : SrsPtr(OSRNewSpatialReference("LOCAL_CS[\"Undefined cartesian SRS\"]"));
  if (!srs) {
    if (crs) fail("GDAL cannot read the CRS " + crs->Label());
    fail.Gdal();
  }
  char** layerOptions = nullptr;
  // CSLSetNameValue may move the list, so each call's result replaces the pointer; the list is
  // freed before the layer is tested, so a failure does not leak it.
  layerOptions = CSLSetNameValue(layerOptions, "SPATIAL_INDEX", "YES");
  layerOptions = CSLSetNameValue(layerOptions, "FID", "fid");
  layer = GDALDatasetCreateLayer(dataset, std::string(kGpkgLayerName).c_str(), srs.get(),
                                 wkbPoint, layerOptions);
  CSLDestroy(layerOptions);
  if (layer == nullptr) fail.Gdal();

  std::vector<GisFieldKind> kinds;
  // The fields are created in the order of the columns, so a column's index is also its field's
  // index and its place in `kinds`; FillFeature depends on this.
  for (const std::string& name : columns) {
    const GisFieldKind kind = CsvColumnKind(name, wholePoints);
    kinds.push_back(kind);
    const OGRFieldType type = kind == GisFieldKind::kInteger     ? OFTInteger
                              : kind == GisFieldKind::kInteger64 ? OFTInteger64
                              : kind == GisFieldKind::kReal      ? OFTReal
                                                                 : OFTString;
    const FieldPtr field(OGR_Fld_Create(GpkgFieldName(name).c_str(), type));
    if (name == "passed") OGR_Fld_SetSubType(field.get(), OFSTBoolean);
    // FALSE forbids GDAL to create the field with an approximate definition where it cannot have
    // the exact one. The layer keeps its own copy, so `field` can go at the end of each turn.
    if (OGR_L_CreateField(layer, field.get(), FALSE) != OGRERR_NONE) fail.Gdal();
  }
  return kinds;
}

// Sets the feature's fields from row `r` (counted from 0), an empty cell as null; the point is
// made from the x and y columns.
void FillFeature(OGRFeatureH feature, const std::vector<std::string>& row, std::size_t r,
                 const std::vector<std::string>& columns, const std::vector<GisFieldKind>& kinds,
                 std::size_t xColumn, std::size_t yColumn, const GisWriteFailure& fail) {
  const auto badField = [&](std::size_t c) {
    fail("row " + std::to_string(r + 1) + ": " + columns[c] + " '" + row[c] +
         "' is not what the column holds");
  };
  for (std::size_t c = 0; c < row.size(); ++c) {
    const int index = static_cast<int>(c);
    // An empty cell has to be caught before the conversions, which would refuse it as a bad
    // number.
    if (row[c].empty()) {
      OGR_F_SetFieldNull(feature, index);
      continue;
    }
    switch (kinds[c]) {
      case GisFieldKind::kInteger:
        if (const auto value = WholeNumber<std::int32_t>(row[c])) {
          OGR_F_SetFieldInteger(feature, index, *value);
        } else {
          badField(c);
        }
        break;
      case GisFieldKind::kInteger64:
        // A whole double, as the CSV writes it ("13", "1e+20" never: it is below 2^63).
        if (const auto value = WholeNumber<double>(row[c])) {
          OGR_F_SetFieldInteger64(feature, index, static_cast<GIntBig>(*value));
        } else {
          badField(c);
        }
        break;
      case GisFieldKind::kReal:
        if (const auto value = WholeNumber<double>(row[c])) {
          OGR_F_SetFieldDouble(feature, index, *value);
        } else {
          badField(c);
        }
        break;
      case GisFieldKind::kText:
        OGR_F_SetFieldString(feature, index, row[c].c_str());
        break;
    }
  }
  const auto x = WholeNumber<double>(row[xColumn]);
  const auto y = WholeNumber<double>(row[yColumn]);
  // An empty x or y passes the loop as a null field but ends here, since a point needs both. The
  // dereferences below count on badField leaving by an exception.
  if (!x) badField(xColumn);
  if (!y) badField(yColumn);
  OGRGeometryH const point = OGR_G_CreateGeometry(wkbPoint);
  OGR_G_SetPoint_2D(point, 0, *x, *y);
  // The feature takes ownership of the geometry, so it is not destroyed here; it is created only
  // after both coordinates are known to be good, so no exception can leak it.
  OGR_F_SetGeometryDirectly(feature, point);
}

std::optional<std::size_t> ColumnNamed(const std::vector<std::string>& columns,
                                       std::string_view name) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == name) return i;
  }
  return std::nullopt;
}

}  // namespace

// Each row must have as many fields as `columns`, and `nextRow` must stand before the first row.
// Problems with the columns or the driver are raised before the part file is created.
void WriteGeoPackageRows(const std::vector<std::string>& columns,
                         const std::function<bool(std::vector<std::string>& row)>& nextRow,
                         const std::string& path, const std::optional<Crs>& crs, GisStop stop,
                         bool wholePoints) {
  GDALAllRegister();
  const GdalProblems problems;
  const GisWriteFailure fail(path, problems);
  const std::optional<std::size_t> xColumn = ColumnNamed(columns, "x");
  const std::optional<std::size_t> yColumn = ColumnNamed(columns, "y");
  if (!xColumn || !yColumn) fail("the table has no x and y columns");

  const std::string part = GisPartPath(path);
  DiscardGisOutput(path);
  GDALDriverH const driver = GDALGetDriverByName("GPKG");
  if (driver == nullptr) fail("GDAL has no GeoPackage driver");
  try {
    // Zero width, height and bands with an unknown pixel type make a dataset for vector layers
    // only.
    DatasetPtr dataset(GDALCreate(driver, part.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset) fail.Gdal();
    OGRLayerH layer = nullptr;
    const std::vector<GisFieldKind> kinds =
        CreatePointLayer(dataset.get(), columns, crs, wholePoints, fail, layer);

    // One transaction spans all the features; otherwise SQLite, which holds a GeoPackage, could
    // commit each insert by itself, which is far slower.
    if (GDALDatasetStartTransaction(dataset.get(), FALSE) != OGRERR_NONE) fail.Gdal();
    OGRFeatureDefnH const definition = OGR_L_GetLayerDefn(layer);
    constexpr std::size_t kRowsBetweenStopTests = 256;
    std::vector<std::string> row;
    for (std::size_t r = 0; nextRow(row); ++r) {
      // The stop is asked at rows 0, 256, 512 and so on, after the row has been fetched. Without
      // rows it is not asked, and a layer with its fields but no features is committed.
      if (stop != nullptr && r % kRowsBetweenStopTests == 0 && stop()) {
        throw GisStopped("stopped while writing " + path);
      }
      const FeaturePtr feature(OGR_F_Create(definition));
      FillFeature(feature.get(), row, r, columns, kinds, *xColumn, *yColumn, fail);
      if (OGR_L_CreateFeature(layer, feature.get()) != OGRERR_NONE) fail.Gdal();
    }
    if (GDALDatasetCommitTransaction(dataset.get()) != OGRERR_NONE) fail.Gdal();
    // Clears what the writing may have left in GDAL's error state, so that the test after the
    // closing sees only the closing's own errors.
    CPLErrorReset();
    dataset.reset();
    // GDAL writes out and closes the file here; its errors surface only through its error state.
    if (CPLGetLastErrorType() >= CE_Failure) fail.Gdal();
  } catch (...) {
    // The dataset is closed by now: nothing writes into the part file any more.
    DiscardGisOutput(path);
    // Rethrows the same exception, so a caller can still tell GisStopped from a failure.
    throw;
  }
}
