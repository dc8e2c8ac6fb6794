#pragma once

#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <optional>

#include "view/result_picture.h"

// The map's geometry: data coordinates (x to the right, y upwards, metres) to pixels and back, the
// part of the survey shown, and the point under the mouse.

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

// The part of the survey shown: the points' extent with a margin, or a unit square without points.
// Zoom and pan change it.
QRectF DefaultDataWindow(const ResultPicture& picture);

// The shown point nearest `pixel` within `radiusPixels`, as an index into table->records.
std::optional<std::size_t> PointAt(const ResultPicture& picture, const MapTransform& transform,
                                   const QPointF& pixel, double radiusPixels);
