#include "view/graticule_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "crs/graticule.h"

namespace {

constexpr QRgb kGraticuleColour = qRgb(110, 110, 110);
constexpr QRgb kLabelInk = qRgb(60, 60, 60);

// A label in a light box, so that it reads over the points.
void DrawBoxedText(QPainter& painter, const QPointF& topLeft, const QString& text, double f) {
  const QFontMetricsF metrics(painter.font());
  const QRectF box(topLeft, QSizeF(metrics.horizontalAdvance(text) + 0.4 * f, metrics.height()));
  painter.fillRect(box, QColor(255, 255, 255, 210));
  painter.setPen(QColor(kLabelInk));
  painter.drawText(QPointF(box.left() + 0.2 * f, box.top() + metrics.ascent()), text);
}

}  // namespace

void DrawGraticule(QPainter& painter, const MapTransform& transform, const Crs& crs, double f) {
  const QRectF frame = transform.Frame();
  const QRectF data = transform.VisibleData();
  const Graticule graticule =
      MakeGraticule(crs, data.left(), data.top(), data.right(), data.bottom());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(QColor(kGraticuleColour), std::max(1.0, 0.08 * f), Qt::DashLine);
  pen.setCosmetic(false);
  painter.setPen(pen);
  QFont font = painter.font();
  font.setPixelSize(std::max(8, static_cast<int>(0.8 * f)));
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  for (const GraticuleLine& line : graticule.lines) {
    QPainterPath path;
    for (std::size_t i = 0; i < line.points.size(); ++i) {
      const QPointF p = transform.ToPixel(line.points[i].x, line.points[i].y);
      if (i == 0) {
        path.moveTo(p);
      } else {
        path.lineTo(p);
      }
    }
    painter.setPen(pen);
    painter.drawPath(path);
    // The label where the line leaves the frame: a meridian at the top, a parallel at the right.
    const QString label = QString::fromStdString(DegreeLabel(line.degrees, line.meridian));
    const double width = metrics.horizontalAdvance(label) + 0.4 * f;
    for (std::size_t i = 1; i < line.points.size(); ++i) {
      const QPointF a = transform.ToPixel(line.points[i - 1].x, line.points[i - 1].y);
      const QPointF b = transform.ToPixel(line.points[i].x, line.points[i].y);
      if (line.meridian && (a.y() - frame.top()) * (b.y() - frame.top()) <= 0 && a.y() != b.y()) {
        const double x = a.x() + (b.x() - a.x()) * (frame.top() - a.y()) / (b.y() - a.y());
        if (x > frame.left() + width && x < frame.right() - width) {
          DrawBoxedText(painter, QPointF(x - width / 2, frame.top() + 0.2 * f), label, f);
        }
      }
      if (!line.meridian && (a.x() - frame.right()) * (b.x() - frame.right()) <= 0 &&
          a.x() != b.x()) {
        const double y = a.y() + (b.y() - a.y()) * (frame.right() - a.x()) / (b.x() - a.x());
        if (y > frame.top() + 2 * metrics.height() && y < frame.bottom() - metrics.height()) {
          DrawBoxedText(painter, QPointF(frame.right() - width - 0.2 * f, y - metrics.height() / 2),
                        label, f);
        }
      }
    }
  }
  // The name in the bottom right corner, clear of the labels along the top, and raised above the
  // scale bar's box (a line of the picture's font and 1.3 f) should a long name reach it.
  const QString name = QString::fromStdString(crs.Label());
  DrawBoxedText(painter,
                QPointF(frame.right() - metrics.horizontalAdvance(name) - 0.6 * f,
                        frame.bottom() - metrics.height() - 2.8 * f),
                name, f);
  painter.restore();
}
