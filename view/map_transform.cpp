#include "view/map_transform.h"

#include <algorithm>

MapTransform::MapTransform(const QRectF& frame, const QRectF& dataWindow)
    : frame_(frame), centre_(dataWindow.center()) {
  const double w = std::max(dataWindow.width(), 1e-9);
  const double h = std::max(dataWindow.height(), 1e-9);
  scale_ = std::min(frame.width() / w, frame.height() / h);
  if (!(scale_ > 0)) scale_ = 1;
}

QPointF MapTransform::ToPixel(double x, double y) const {
  return {frame_.center().x() + (x - centre_.x()) * scale_,
          frame_.center().y() - (y - centre_.y()) * scale_};
}

QPointF MapTransform::ToData(const QPointF& pixel) const {
  return {centre_.x() + (pixel.x() - frame_.center().x()) / scale_,
          centre_.y() - (pixel.y() - frame_.center().y()) / scale_};
}

QRectF MapTransform::VisibleData() const {
  const QPointF a = ToData(frame_.bottomLeft());
  const QPointF b = ToData(frame_.topRight());
  return QRectF(a, b);  // left, bottom to right, top: top() is the least y
}

QRectF DefaultDataWindow(const ResultPicture& picture) {
  if (!picture.extent) return QRectF(0, 0, 1, 1);
  const PointExtent& p = *picture.extent;
  const QRectF e(QPointF(p.minX, p.minY), QPointF(p.maxX, p.maxY));
  // A margin of 3% of the larger side, and some room for a single point or a line of points.
  const double margin = std::max({e.width(), e.height(), 1.0}) * 0.03;
  return e.adjusted(-margin, -margin, margin, margin);
}

std::optional<std::size_t> PointAt(const ResultPicture& picture, const MapTransform& transform,
                                   const QPointF& pixel, double radiusPixels) {
  if (picture.table == nullptr || !transform.Frame().contains(pixel)) return std::nullopt;
  std::optional<std::size_t> nearest;
  double best = radiusPixels * radiusPixels;
  const auto& records = picture.table->records;
  // In the order they are drawn: on a tie the point drawn on top wins.
  for (const auto* list : {&picture.untrusted, &picture.grey, &picture.coloured}) {
    for (const std::uint32_t i : *list) {
      const QPointF p = transform.ToPixel(records[i].point.x, records[i].point.y);
      const double dx = p.x() - pixel.x();
      const double dy = p.y() - pixel.y();
      const double distance = dx * dx + dy * dy;
      if (distance <= best) {
        best = distance;
        nearest = i;
      }
    }
  }
  return nearest;
}
