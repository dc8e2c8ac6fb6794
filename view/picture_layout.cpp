/*
 * Divides the picture's area into its parts, with nearly all gaps in multiples of the font size,
 * so that text and spacing grow together.
 */
#include "view/picture_layout.h"

#include <QPointF>
#include <algorithm>
#include <cmath>

PictureLayout LayOutPicture(const QRectF& area) {
  PictureLayout layout;
  // A height of 1000 gives 16.67 pixels; below 600 it stays 10, above 1080 it stays 18. At
  // 1600x1000 the split lies at x 1008 and the map's frame spans x 120 to 870 and y 63 to 940.
  const double f = std::clamp(area.height() / 60, 10.0, 18.0);
  layout.fontPixels = f;
  layout.title = QRectF(area.left() + f, area.top() + 0.5 * f, area.width() - 2 * f, 1.8 * f);
  const double top = area.top() + 3.2 * f;
  const double split = area.left() + area.width() * 0.63;
  const double bottom = area.bottom() - 3.6 * f;
  layout.colourBar = QRectF(split - 6.5 * f, top + 2 * f, 1.2 * f, (bottom - top) * 0.6);
  // Whole pixels, so that the points' layer lands on the device's pixels unresampled.
  layout.map = QRectF(QPointF(std::round(area.left() + 7.2 * f), std::round(top + 0.6 * f)),
                      QPointF(std::round(layout.colourBar.left() - 1.8 * f), std::round(bottom)));
  layout.colourBarTitle = QRectF(QPointF(layout.map.right() + 0.3 * f, layout.map.top()),
                                 QPointF(layout.colourBar.left() - 0.1 * f, layout.map.bottom()));
  layout.histogram = QRectF(QPointF(split + 4.5 * f, top + 0.6 * f),
                            QPointF(area.right() - 1.5 * f, top + (area.bottom() - top) * 0.5));
  layout.summary = QRectF(QPointF(split + 1.5 * f, layout.histogram.bottom() + 8.6 * f),
                          QPointF(area.right() - f, area.bottom() - f));
  return layout;
}
