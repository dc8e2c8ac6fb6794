/*
 * Paints one drawing, a ring around a disk with a marked centre and scattered dots, at whatever
 * pixel size is asked for. DrawSurveyPoint does the painting and derives its lengths from the
 * width of the square it gets; the two picture functions differ only in the ground they fill in
 * first. The icon is built by painting each listed size anew, so small sizes get their own pen
 * widths instead of a shrunken large picture. Pixmaps need a running QGuiApplication, so call
 * these after it exists.
 */
#include "app/app_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {

// Neighbours of the survey point in units of the outer radius, as a survey would scatter them.
constexpr std::array<QPointF, 14> kNeighbours = {{{-0.18, -0.22},
                                                  {0.25, 0.08},
                                                  {0.05, 0.30},
                                                  {-0.30, 0.12},
                                                  {0.55, -0.45},
                                                  {-0.62, -0.35},
                                                  {0.70, 0.30},
                                                  {-0.20, 0.72},
                                                  {0.35, 0.68},
                                                  {-0.75, 0.40},
                                                  {0.10, -0.78},
                                                  {-0.45, -0.70},
                                                  {0.82, -0.05},
                                                  {-0.88, 0.02}}};

// Draws the point, its disk and its ring into the square `area`. Small sizes leave out what
// would only blur.
void DrawSurveyPoint(QPainter& painter, const QRectF& area) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = area.center();
  // Stopping at 0.46 of the width, not half, leaves room for the outline, half of which lies
  // outside the circle. At 48 pixels the outer radius is 22.08 and the inner 9.27.
  const double outer = area.width() * 0.46;
  const double inner = outer * 0.42;
  const bool detailed = area.width() >= 40;

  QPainterPath ring;
  ring.addEllipse(centre, outer, outer);
  ring.addEllipse(centre, inner, inner);
  // Where both ellipses overlap counts as outside, so the inner one becomes a hole.
  ring.setFillRule(Qt::OddEvenFill);
  painter.setPen(QPen(QColor(30, 90, 160), std::max(1.0, area.width() / 48)));
  painter.setBrush(QColor(120, 170, 225));
  painter.drawPath(ring);

  painter.setBrush(QColor(245, 180, 80));
  painter.setPen(QPen(QColor(170, 100, 20), std::max(1.0, area.width() / 64)));
  painter.drawEllipse(centre, inner, inner);

  if (detailed) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40));
    const double dot = area.width() / 48;
    for (const QPointF& n : kNeighbours) {
      painter.drawEllipse(centre + n * outer, dot, dot);
    }
  }

  // Drawn last so that no dot covers it. The floor matters at 16 pixels, where 16 / 18 would give
  // a radius below 1.
  const double mark = std::max(1.5, area.width() / 18);
  painter.setPen(QPen(QColor(120, 0, 0), std::max(1.0, area.width() / 64)));
  painter.setBrush(QColor(210, 30, 30));
  painter.drawEllipse(centre, mark, mark);
}

}  // namespace

QPixmap SurveyPointPicture(int sizePx) {
  QPixmap picture(sizePx, sizePx);
  // A new pixmap holds undefined pixels, so it is filled before the painter draws on it.
  picture.fill(QColor(250, 250, 244));
  QPainter painter(&picture);
  DrawSurveyPoint(painter, QRectF(0, 0, sizePx, sizePx));
  return picture;
}

QPixmap ApplicationIconPicture(int sizePx) {
  QPixmap picture(sizePx, sizePx);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  DrawSurveyPoint(painter, QRectF(0, 0, sizePx, sizePx));
  return picture;
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 256}) {
    icon.addPixmap(ApplicationIconPicture(size));
  }
  return icon;
}
