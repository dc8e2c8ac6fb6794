#pragma once

#include <QRectF>
#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/result_file_reader.h"
#include "results/result_statistics.h"
#include "view/colour_scale.h"

class QPainter;

// The picture of a result file: the map of the points coloured by d (or by se(d)) with its axes,
// scale bar and colour bar, and beside it the histogram of d of the passed points with the summary.
// The data is prepared once (PrepareResultPicture); DrawResultPicture paints it onto any QPainter,
// a widget's, an image's or an SVG generator's.

enum class ColourBy { D, SeD };

struct PictureOptions {
  ColourBy colourBy = ColourBy::D;
  // Points whose se(d) exceeds this are left out of the map and of the figures; a point without an
  // se(d) stays.
  std::optional<double> maxSe;
};

// The figures of d of the passed points shown, as the companion's summary computes them.
struct DSummary {
  std::size_t points = 0;   // every point of the file
  std::size_t passed = 0;   // passed and shown
  std::size_t leftOut = 0;  // left out by the se(d) threshold
  std::optional<Quartiles> quartiles;
  std::optional<double> mean;
  std::optional<double> standardDeviation;
};

struct Histogram {
  ValueRange range;                   // the bins span it; equal to the colour range for d
  std::vector<std::uint32_t> counts;  // equal bins
  std::size_t below = 0;              // values under the range
  std::size_t above = 0;              // values over it
};

struct ResultPicture {
  std::shared_ptr<const ResultTable> table;
  QString fileName;  // shown in the title, without its folder
  PictureOptions options;
  // Indices into table->records: the grey points (not passed, or without the value coloured by) and
  // the coloured ones; points left out are in neither.
  std::vector<std::uint32_t> grey;
  std::vector<std::uint32_t> coloured;
  QRectF extent;  // the points' x and y (x to the right, y upwards); empty
                  // without points
  std::optional<ValueRange> colourRange;
  std::size_t colouredBelow = 0;  // coloured values under the colour range, drawn in its end colour
  std::size_t colouredAbove = 0;
  DSummary summary;
  Histogram histogram;
};

// The options ask for se(d) but the file has none.
class PictureOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws PictureOptionError when the options need an se(d) column that the table lacks.
ResultPicture PrepareResultPicture(std::shared_ptr<const ResultTable> table,
                                   const QString& fileName, const PictureOptions& options);

// The value a coloured point is coloured by.
double ColourValue(const ResultPicture& picture, const ResultRecord& record);

// The part of the survey shown: the points' extent with a margin, or a unit square without points.
// Zoom and pan change it.
QRectF DefaultDataWindow(const ResultPicture& picture);

// Where the parts of the picture go in `area`.
struct PictureLayout {
  QRectF title;
  QRectF map;  // the frame of the map; its axes' labels lie outside it
  QRectF colourBar;
  QRectF histogram;  // the frame of the histogram's bars
  QRectF summary;
  double fontPixels = 12;
};
PictureLayout LayOutPicture(const QRectF& area);

// Data coordinates to pixels of the map frame, at equal scale on both axes: `dataWindow` is centred
// in the frame and widened on one axis to fill it.
class MapTransform {
 public:
  MapTransform(const QRectF& frame, const QRectF& dataWindow);
  QPointF ToPixel(double x, double y) const;
  QPointF ToData(const QPointF& pixel) const;
  double PixelsPerMetre() const { return scale_; }
  const QRectF& Frame() const { return frame_; }
  QRectF VisibleData() const;  // the data rectangle the frame shows

 private:
  QRectF frame_;
  QPointF centre_;  // data coordinates at the frame's centre
  double scale_;    // pixels per metre
};

// Paints the whole picture into `area`, the map showing `dataWindow`.
void DrawResultPicture(QPainter& painter, const QRectF& area, const ResultPicture& picture,
                       const QRectF& dataWindow);

// The shown point nearest `pixel` within `radiusPixels`, as an index into table->records.
std::optional<std::size_t> PointAt(const ResultPicture& picture, const MapTransform& transform,
                                   const QPointF& pixel, double radiusPixels);

// The tooltip of a point: its number, x, y, d, n and N, and se(d) where the file gives it.
QString PointDescription(const ResultRecord& record, bool withSe);

// Writes the picture, `size` pixels large, to `path`: SVG for a name ending in ".svg", otherwise
// the raster format of the name's suffix (PNG for ".png"). Returns the reason it could not be
// written, or an empty text.
QString SaveResultPicture(const QString& path, const ResultPicture& picture, const QSize& size,
                          const QRectF& dataWindow);

// "%.3f" with '.', as the companion prints its figures.
QString FormatFigure(double value);
