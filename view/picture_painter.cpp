/*
 * Paints the whole picture into an area of a QPainter, for raster and SVG alike. DrawResultPicture
 * is the entry: it lays out the area, builds the MapTransform and the axes' ticks, then draws the
 * title, the map, the colour bar, the histogram and the summary in turn. PointLayer stamps the
 * points into an image of their own, which is then drawn as one piece. The helpers measure text
 * with the painter's current font and scale their gaps by the font size `f`, so the font has to be
 * set before they run.
 */
#include "view/picture_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "view/colour_scale.h"
#include "view/graticule_painter.h"
#include "view/map_transform.h"
#include "view/picture_axes.h"
#include "view/picture_layout.h"
#include "view/picture_text.h"

namespace {

constexpr QRgb kGrey = qRgb(165, 165, 165);
// The passed points that are not trusted: light, in the size of the coloured dots, beneath them.
constexpr QRgb kUntrusted = qRgb(214, 214, 214);
constexpr QRgb kInk = qRgb(30, 30, 30);
constexpr QRgb kFrameColour = qRgb(120, 120, 120);
// Titles the histogram unless a field is mapped, even when the map is coloured by se(d), and the
// colour bar when the colour is d.
const QString kDTitle = QStringLiteral("d [g/cm\u00b3]");
// A density beyond the rocks' range (ResultPicture::beyondDensityRange): red, which viridis lacks.
constexpr QRgb kBeyondDensityRange = qRgb(214, 39, 40);

// For these two the untrusted list, the histogram and the summary speak of stations and field
// values, so their texts branch on this.
bool FieldMap(const ResultPicture& picture) {
  return picture.options.colourBy == ColourBy::Field ||
         picture.options.colourBy == ColourBy::Bouguer;
}

// The quantity of the side panel's histogram and figures, as its CSV column names it.
QString PanelQuantity(const ResultPicture& picture) {
  switch (picture.options.colourBy) {
    case ColourBy::Field:
      return QStringLiteral("rho_field");
    case ColourBy::Bouguer:
      return QStringLiteral("bouguer_field");
    // Colouring by se(d) changes the map alone; the histogram and its figures stay those of d, so
    // both cases share a name.
    case ColourBy::D:
    case ColourBy::SeD:
      break;
  }
  return QStringLiteral("d");
}

QString Fixed(double value, int decimals) {
  return QString::fromStdString(FixedText(value, decimals));
}

// Offsets of the pixels of a round dot `diameter` (odd) pixels wide, centred on a pixel.
std::vector<QPoint> DotOffsets(int diameter) {
  std::vector<QPoint> offsets;
  const int half = diameter / 2;
  // For 3 the limit is 2.25, so the corners (1 + 1 = 2) stay and the dot is a full 3x3 square. For
  // 5 it is 6.25, which drops the four corners (8) and leaves 21 pixels; for 7 it is 12.25, which
  // leaves 37 of 49.
  const double radiusSquared = diameter * diameter / 4.0;
  for (int dy = -half; dy <= half; ++dy) {
    for (int dx = -half; dx <= half; ++dx) {
      if (dx * dx + dy * dy <= radiusSquared) offsets.emplace_back(dx, dy);
    }
  }
  return offsets;
}

// The points as an image over the map frame, each pixel set straight: 300,000 dots through the
// painter would take seconds, and every dot keeps the exact colour of its value.
QImage PointLayer(const ResultPicture& picture, const MapTransform& transform, qreal pixelRatio) {
  const QRectF frame = transform.Frame();
  // Sized in device pixels and tagged with the ratio below, so the image still covers the frame at
  // its logical size: a frame 750 wide at ratio 2 gives 1500 pixels. The minimum of 1 keeps the
  // image valid when the frame has no width or height.
  const QSize size(std::max(1, static_cast<int>(std::ceil(frame.width() * pixelRatio))),
                   std::max(1, static_cast<int>(std::ceil(frame.height() * pixelRatio))));
  QImage layer(size, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  layer.setDevicePixelRatio(pixelRatio);
  const std::size_t shown = picture.grey.size() + picture.untrusted.size() +
                            picture.coloured.size() + picture.beyondDensityRange.size();
  if (shown == 0 || picture.table == nullptr) return layer;

  // Dots about half the mean spacing of the points at this zoom: 3, 5 or 7 pixels wide.
  const double extentWidth = picture.extent ? picture.extent->maxX - picture.extent->minX : 0;
  const double extentHeight = picture.extent ? picture.extent->maxY - picture.extent->minY : 0;
  // The floor of 1e-9 keeps the area above zero when the points share one x or one y. The scale is
  // squared because it applies to both sides.
  const double extentPixels = std::max(extentWidth, 1e-9) * std::max(extentHeight, 1e-9) *
                              std::pow(transform.PixelsPerMetre() * pixelRatio, 2);
  const double spacing = std::sqrt(extentPixels / static_cast<double>(shown));
  // A spacing of 4 pixels gives 0.25 * 4 = 1 and a dot 3 wide, 8 gives 2 and 5 wide, and from 10
  // on the clamp holds it at 7. Doubling and adding 1 keeps the width odd, as DotOffsets needs.
  const int diameter = 2 * std::clamp(static_cast<int>(std::lround(0.25 * spacing)), 1, 3) + 1;
  const std::vector<QPoint> colouredDot = DotOffsets(diameter);
  // Points below their minimum stay smaller than the coloured ones: 1 pixel beside dots of 3,
  // otherwise 3.
  const std::vector<QPoint> greyDot = DotOffsets(diameter > 3 ? 3 : 1);

  std::array<QRgb, 256> palette{};
  for (int i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = ViridisColour(i);

  const int width = layer.width();
  const int height = layer.height();
  auto* const pixels = reinterpret_cast<QRgb*>(layer.bits());
  // The rows are addressed by the image's own line length in 4-byte pixels, not by `width`, since
  // a line may be longer than its visible pixels.
  const auto stride = static_cast<std::size_t>(layer.bytesPerLine() / 4);
  const auto stamp = [&](const ResultRecord& r, const std::vector<QPoint>& dot, QRgb colour) {
    const QPointF p = (transform.ToPixel(r.point.x, r.point.y) - frame.topLeft()) * pixelRatio;
    // The margin of 10 is more than the largest dot's reach of 3, so a dot centred just outside
    // the frame still shows its edge. Written as "not inside", the test also drops NaN, and it
    // comes before the casts to int, which are undefined for NaN and for values too large.
    if (!(p.x() > -10 && p.y() > -10 && p.x() < width + 10 && p.y() < height + 10)) return;
    const int cx = static_cast<int>(std::floor(p.x()));
    const int cy = static_cast<int>(std::floor(p.y()));
    for (const QPoint& o : dot) {
      const int x = cx + o.x();
      const int y = cy + o.y();
      // Cuts a dot at the border pixel by pixel; without it a write would run into the
      // neighbouring row or out of the buffer.
      if (x >= 0 && y >= 0 && x < width && y < height) {
        pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] = colour;
      }
    }
  };
  const auto& records = picture.table->records;
  // A later stamp overwrites an earlier one completely, so the order of these loops is the
  // stacking order, with the coloured points on top. PointAt goes through the untrusted, grey and
  // coloured lists in the same order to settle ties, so a change here has to be made there as
  // well.
  for (const std::uint32_t i : picture.untrusted) stamp(records[i], colouredDot, kUntrusted);
  for (const std::uint32_t i : picture.grey) stamp(records[i], greyDot, kGrey);
  for (const std::uint32_t i : picture.beyondDensityRange) {
    stamp(records[i], colouredDot, kBeyondDensityRange);
  }
  const ValueRange range = picture.colourRange.value_or(ValueRange{});
  for (const std::uint32_t i : picture.coloured) {
    const ResultRecord& r = records[i];
    stamp(r, colouredDot,
          palette[static_cast<std::size_t>(ColourIndex(ColourValue(picture, r), range))]);
  }
  return layer;
}

// Draws outside the map's frame, so the map's clip must be lifted before the call. ToPixel treats
// x and y apart, so the 0 passed for the other coordinate has no effect on the tick's place.
void DrawMapAxes(QPainter& painter, const MapTransform& transform, const PictureAxes& axes,
                 double f) {
  const QRectF frame = transform.Frame();
  const QFontMetricsF metrics(painter.font());
  painter.setPen(QPen(QColor(kInk), 1));
  const double tick = 0.4 * f;
  for (const AxisTick& t : axes.mapX) {
    const double px = transform.ToPixel(t.value, 0).x();
    painter.drawLine(QPointF(px, frame.bottom()), QPointF(px, frame.bottom() + tick));
    const QString label = QString::fromStdString(t.label);
    const double w = metrics.horizontalAdvance(label);
    // drawText places the baseline; adding the ascent makes the label's top meet the end of the
    // tick.
    painter.drawText(QPointF(px - w / 2, frame.bottom() + tick + metrics.ascent()), label);
  }
  double widestYLabel = 0;
  for (const AxisTick& t : axes.mapY) {
    const double py = transform.ToPixel(0, t.value).y();
    painter.drawLine(QPointF(frame.left() - tick, py), QPointF(frame.left(), py));
    const QString label = QString::fromStdString(t.label);
    const double w = metrics.horizontalAdvance(label);
    // Kept for the title of the y axis, which has to clear the widest of these labels.
    widestYLabel = std::max(widestYLabel, w);
    // The label ends 0.2 f left of its tick. Half the ascent, less a pixel, brings the middle of
    // the digits about level with the tick.
    painter.drawText(QPointF(frame.left() - tick - 0.2 * f - w, py + metrics.ascent() / 2 - 1),
                     label);
  }
  const QString xTitle = QStringLiteral("x [m]");
  painter.drawText(QPointF(frame.center().x() - metrics.horizontalAdvance(xTitle) / 2,
                           frame.bottom() + tick + metrics.height() + metrics.ascent()),
                   xTitle);
  const QString yTitle = QStringLiteral("y [m]");
  painter.save();
  // Turned upright, the title ends a little left of the widest tick label, so that long
  // coordinates never run into it; the map's left margin (7.2 f) holds it with labels of up to
  // seven digits, and wider labels push it no further than the picture's edge.
  const double titleRight = std::max(frame.left() - tick - 0.5 * f - widestYLabel,
                                     frame.left() - 7.1 * f + metrics.height());
  painter.translate(titleRight, frame.center().y());
  painter.rotate(-90);
  // After the turn the text's upward direction points left, so raising the baseline by the descent
  // makes the title end at titleRight. Starting half its length back centres it on the frame's
  // height.
  painter.drawText(QPointF(-metrics.horizontalAdvance(yTitle) / 2, -metrics.descent()), yTitle);
  painter.restore();
}

void DrawScaleBar(QPainter& painter, const MapTransform& transform, const PictureAxes& axes,
                  double f) {
  const QRectF frame = transform.Frame();
  // A bar of 500 m at 0.3 pixels per metre is 150 pixels long, so the bar stays true to the map at
  // any zoom.
  const double pixels = axes.scaleBarMetres * transform.PixelsPerMetre();
  const QString label = QString::fromStdString(axes.scaleBarLabel);
  const QFontMetricsF metrics(painter.font());
  const QPointF origin(frame.left() + f, frame.bottom() - f);
  // Wide enough for the longer of bar and label, with 0.4 f to spare on each side and beneath the
  // bar. The fill is partly transparent, so points under it still show faintly.
  const QRectF box(origin.x() - 0.4 * f, origin.y() - metrics.height() - 0.9 * f,
                   std::max(pixels, metrics.horizontalAdvance(label)) + 0.8 * f,
                   metrics.height() + 1.3 * f);
  painter.fillRect(box, QColor(255, 255, 255, 200));
  painter.fillRect(QRectF(origin.x(), origin.y() - 0.35 * f, pixels, 0.35 * f), QColor(kInk));
  painter.setPen(QColor(kInk));
  painter.drawText(QPointF(origin.x(), origin.y() - 0.6 * f), label);
}

// The colour bar's title, read from below, in the box of ColourBarTitleBox.
void DrawColourBarTitle(QPainter& painter, const PictureLayout& layout, const QString& title) {
  painter.save();
  QFont font = painter.font();
  // ColourBarTitleBox may make `font` smaller, so the painter's font and the metrics are set after
  // this call, not before.
  const QRectF box = ColourBarTitleBox(layout, font, title);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  // The turned text starts at the box's bottom and runs upwards. Its descent now points right, so
  // the baseline stands that far inside the right edge.
  painter.translate(box.right() - metrics.descent(), box.bottom());
  painter.rotate(-90);
  painter.drawText(QPointF(0, 0), title);
  painter.restore();
}

void DrawColourBar(QPainter& painter, const PictureLayout& layout, const ResultPicture& picture,
                   double f) {
  const QRectF& bar = layout.colourBar;
  const QFontMetricsF metrics(painter.font());
  painter.setPen(QColor(kInk));
  DrawColourBarTitle(painter, layout, ColourBarTitle(picture.options.colourBy));
  // Without a range there is no scale to show, and the title drawn above stands alone.
  if (!picture.colourRange) return;
  const ValueRange range = *picture.colourRange;
  QImage gradient(1, 256, QImage::Format_RGB32);
  // Row 0 is the top of the image, so index 255, the high end, goes there. drawImage then
  // stretches this single column over the bar.
  for (int i = 0; i < 256; ++i) gradient.setPixel(0, 255 - i, ViridisColour(i));
  painter.drawImage(bar, gradient);
  painter.setPen(QPen(QColor(kFrameColour), 1));
  painter.drawRect(bar);
  // Triangles beyond the ends mark that values beyond the range take the end colours.
  const double t = 0.9 * f;
  if (picture.colouredAbove > 0) {
    QPainterPath tip;
    tip.moveTo(bar.left(), bar.top());
    tip.lineTo(bar.right(), bar.top());
    tip.lineTo(bar.center().x(), bar.top() - t);
    tip.closeSubpath();
    painter.fillPath(tip, QColor(ViridisColour(255)));
    painter.drawPath(tip);
  }
  if (picture.colouredBelow > 0) {
    QPainterPath tip;
    tip.moveTo(bar.left(), bar.bottom());
    tip.lineTo(bar.right(), bar.bottom());
    tip.lineTo(bar.center().x(), bar.bottom() + t);
    tip.closeSubpath();
    painter.fillPath(tip, QColor(ViridisColour(0)));
    painter.drawPath(tip);
  }
  painter.setPen(QColor(kInk));
  // A range whose ends are equal has no length to divide, so its ticks sit at the middle of the
  // bar.
  const auto yOf = [&](double v) {
    if (!(range.high > range.low)) return bar.center().y();
    return bar.bottom() - RangeFraction(v, range) * bar.height();
  };
  for (const AxisTick& tick : picture.colourBar.ticks) {
    const double y = yOf(tick.value);
    painter.drawLine(QPointF(bar.right(), y), QPointF(bar.right() + 0.3 * f, y));
    painter.drawText(QPointF(bar.right() + 0.5 * f, y + metrics.ascent() / 2 - 1),
                     QString::fromStdString(tick.label));
  }
  // The range itself, under the bar.
  painter.drawText(QPointF(bar.left() - 0.5 * f, bar.bottom() + 1.4 * f + metrics.ascent()),
                   QString::fromStdString(picture.colourBar.lowText));
  // The upper end's text goes one line below the lower end's. The 1.4 f beneath the bar leaves
  // room for the triangle, which reaches down 0.9 f.
  painter.drawText(
      QPointF(bar.left() - 0.5 * f, bar.bottom() + 1.4 * f + metrics.height() + metrics.ascent()),
      QString::fromStdString(picture.colourBar.highText));
}

// The histogram's bars, in the map's colours where it is of the quantity coloured.
void DrawHistogramBars(QPainter& painter, const QRectF& frame, const ResultPicture& picture) {
  const Histogram& h = picture.histogram;
  const double highest = h.countTop;
  // Divides by the number of bins, so an empty histogram must not get here; DrawHistogram returns
  // before calling this.
  const double binWidth = frame.width() / static_cast<double>(h.counts.size());
  // When the map shows se(d), its colour range is in se(d) while the bins are of d, so the bars
  // take one plain colour instead.
  const bool colourBars = picture.options.colourBy != ColourBy::SeD;
  for (std::size_t i = 0; i < h.counts.size(); ++i) {
    // A count of 30 under a countTop of 40 fills three quarters of the frame. DrawHistogramTicks
    // scales the count axis by the same countTop, so bars and ticks stay in step.
    const double barHeight = frame.height() * h.counts[i] / highest;
    const QRectF bar(frame.left() + binWidth * static_cast<double>(i), frame.bottom() - barHeight,
                     binWidth, barHeight);
    const QColor colour = colourBars && picture.colourRange
                              ? QColor(ColourFor(h.centres[i], *picture.colourRange))
                              : QColor(120, 140, 170);
    painter.fillRect(bar, colour);
  }
  painter.setPen(QPen(QColor(kFrameColour), 1));
  painter.drawLine(frame.bottomLeft(), frame.bottomRight());
  painter.drawLine(frame.bottomLeft(), frame.topLeft());
}

// The x of a value on the histogram's axis.
double HistogramX(const QRectF& frame, const Histogram& h, double v) {
  // The ticks and the quartile marks both go through here, which keeps them aligned with each
  // other.
  return frame.left() + RangeFraction(v, h.range) * frame.width();
}

// The ticks of the values below and of the counts on the left.
void DrawHistogramTicks(QPainter& painter, const QRectF& frame, const Histogram& h,
                        const PictureAxes& axes, double f) {
  const QFontMetricsF metrics(painter.font());
  painter.setPen(QColor(kInk));
  for (const AxisTick& t : axes.histogramX) {
    const double x = HistogramX(frame, h, t.value);
    painter.drawLine(QPointF(x, frame.bottom()), QPointF(x, frame.bottom() + 0.4 * f));
    const QString label = QString::fromStdString(t.label);
    painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2,
                             frame.bottom() + 0.4 * f + metrics.ascent()),
                     label);
  }
  for (const AxisTick& t : h.countTicks) {
    const double y = frame.bottom() - t.value / h.countTop * frame.height();
    painter.drawLine(QPointF(frame.left() - 0.4 * f, y), QPointF(frame.left(), y));
    const QString label = QString::fromStdString(t.label);
    painter.drawText(QPointF(frame.left() - 0.6 * f - metrics.horizontalAdvance(label),
                             y + metrics.ascent() / 2 - 1),
                     label);
  }
}

// The median (solid) and the quartiles (dashed) in red, where they lie within the range.
void DrawQuartileMarks(QPainter& painter, const QRectF& frame, const ResultPicture& picture,
                       double f) {
  const auto& figures = picture.histogramFigures;
  if (!figures) return;
  const Histogram& h = picture.histogram;
  const Quartiles* const q = &figures->quartiles;
  const auto mark = [&](double v, Qt::PenStyle style) {
    if (v < h.range.low || v > h.range.high) return;
    painter.setPen(QPen(QColor(200, 40, 40), std::max(1.0, f / 8), style));
    const double x = HistogramX(frame, h, v);
    painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
  };
  // The median comes last, so its solid line stays whole where a quartile falls on the same place.
  // With f at 16 the lines are 2 pixels wide.
  mark(q->lower, Qt::DashLine);
  mark(q->upper, Qt::DashLine);
  mark(q->median, Qt::SolidLine);
}

// The map's marks without a colour, each with its colour and text.
std::vector<std::pair<QRgb, QString>> MarksWithoutColour(const ResultPicture& picture) {
  const bool fieldMap = FieldMap(picture);
  std::vector<std::pair<QRgb, QString>> marks;
  // On a field map the untrusted list is explained as stations without a trusted estimate and is
  // counted. Otherwise the entry names the se(d) limit, and where no limit was set there is no
  // entry.
  if (!picture.untrusted.empty() && fieldMap) {
    marks.emplace_back(kUntrusted, QStringLiteral("map: no trusted estimate within the radius "
                                                  "(%1 stations)")
                                       .arg(picture.untrusted.size()));
  } else if (!picture.untrusted.empty() && picture.summary.trust.seLimit) {
    marks.emplace_back(kUntrusted, QStringLiteral("map: not trusted (se(d) above %1)")
                                       .arg(Fixed(*picture.summary.trust.seLimit, 3)));
  }
  if (picture.outsideRockRange > 0) {
    // The CSV left these stations' field empty: a density no rock has.
    marks.emplace_back(kBeyondDensityRange,
                       QStringLiteral("map: field outside the rock range, left empty "
                                      "(%1 stations)")
                           .arg(picture.outsideRockRange));
  }
  // The stations left empty have the line above, so they are taken off here: 12 beyond the range
  // with 5 of them left empty are reported as 7. The comparison keeps the unsigned subtraction
  // from wrapping below zero.
  if (picture.beyondDensityRange.size() > picture.outsideRockRange) {
    const ValueRange& rocks = picture.options.densityRange;
    // Each arg() call fills the lowest-numbered places still open, so the calls must keep this
    // order: the quantity, the two limits, the count.
    marks.emplace_back(
        kBeyondDensityRange,
        QStringLiteral("map: %1 beyond %2 to %3 g/cm\u00b3 (%4 points)")
            .arg(picture.options.colourBy == ColourBy::Field ? QStringLiteral("field")
                                                             : QStringLiteral("d"))
            .arg(QString::number(rocks.low), QString::number(rocks.high))
            .arg(picture.beyondDensityRange.size() - picture.outsideRockRange));
  }
  if (!picture.grey.empty()) {
    marks.emplace_back(kGrey, picture.options.colourBy == ColourBy::SeD
                                  ? QStringLiteral("map: below the minimum or no se(d)")
                                  : QStringLiteral("map: below the minimum"));
  }
  return marks;
}

// Below the histogram: the quantity's title, the legend of the red marks and of the values
// beyond the range, and the map's marks without a colour.
void DrawHistogramLegend(QPainter& painter, const QRectF& frame, const ResultPicture& picture,
                         double f) {
  const QFontMetricsF metrics(painter.font());
  const Histogram& h = picture.histogram;
  painter.setPen(QColor(kInk));
  // One line height is left above the title for the tick labels.
  painter.drawText(
      QPointF(frame.center().x(), frame.bottom() + 0.4 * f + metrics.height() + metrics.ascent()),
      FieldMap(picture) ? ColourBarTitle(picture.options.colourBy) : kDTitle);
  QStringList legend = {QStringLiteral("red: median (solid) and quartiles (dashed)")};
  if (h.below > 0 || h.above > 0) {
    legend << QStringLiteral("beyond the 2nd to 98th percentile: %1 below, %2 above")
                  .arg(h.below)
                  .arg(h.above);
  }
  // Starts below the tick labels and the title. The same `y` runs on through the text lines and
  // then the marks, so they follow one another however many there are.
  double y = frame.bottom() + 0.4 * f + 2 * metrics.height() + metrics.ascent();
  for (const QString& line : legend) {
    painter.drawText(QPointF(frame.left() - 3 * f, y), line);
    y += metrics.height();
  }
  for (const auto& [colour, text] : MarksWithoutColour(picture)) {
    const double side = 0.7 * f;
    // The square is centred half an ascent above the baseline, level with the middle of its text.
    painter.fillRect(QRectF(frame.left() - 3 * f, y - metrics.ascent() / 2 - side / 2, side, side),
                     QColor(colour));
    painter.drawText(QPointF(frame.left() - 3 * f + side + 0.4 * f, y), text);
    y += metrics.height();
  }
}

void DrawHistogram(QPainter& painter, const QRectF& frame, const ResultPicture& picture,
                   const PictureAxes& axes, double f) {
  const bool fieldMap = FieldMap(picture);
  painter.setPen(QColor(kInk));
  painter.drawText(QPointF(frame.left(), frame.top() - 0.6 * f),
                   fieldMap ? PanelQuantity(picture) + QStringLiteral(" of the stations with a value")
                   : picture.summary.trust.seLimit ? QStringLiteral("d of the trusted points")
                                                   : QStringLiteral("d of the passed points"));
  if (picture.histogram.counts.empty()) {
    painter.drawText(frame, Qt::AlignCenter,
                     fieldMap ? QStringLiteral("no station has a value")
                              : QStringLiteral("no point passed its minimum"));
    return;
  }
  // The bars go first, so that the axis ticks and the red marks lie over them.
  DrawHistogramBars(painter, frame, picture);
  DrawHistogramTicks(painter, frame, picture.histogram, axes, f);
  DrawQuartileMarks(painter, frame, picture, f);
  DrawHistogramLegend(painter, frame, picture, f);
}

void DrawSummary(QPainter& painter, const QRectF& box, const ResultPicture& picture) {
  const DSummary& s = picture.summary;
  // The rows are collected before anything is drawn, because the column of values starts after the
  // widest label. Some rows appear only where their rule or figure exists, while the median,
  // quartile and deviation rows stay in place and show "-" without figures.
  std::vector<std::pair<QString, QString>> rows = {
      {QStringLiteral("points"), QString::number(s.points)},
      {QStringLiteral("passed"), QString::number(s.passed)},
  };
  if (picture.options.maxSe) {
    rows.emplace_back(QStringLiteral("left out, se(d) above ") + Fixed(*picture.options.maxSe, 3),
                      QString::number(s.leftOut));
  }
  if (s.trust.seLimit) {
    rows.emplace_back(QStringLiteral("not trusted, se(d) above ") + Fixed(*s.trust.seLimit, 3),
                      QString::number(s.untrusted));
  }
  if (FieldMap(picture)) {
    rows.emplace_back(QStringLiteral("no trusted estimate"), QString::number(picture.noFieldValue));
    rows.emplace_back(QStringLiteral("field outside the rock range"),
                      QString::number(picture.outsideRockRange));
  }
  const auto& figures = picture.histogramFigures;
  const QString quantity = PanelQuantity(picture);
  rows.emplace_back(QStringLiteral("median of ") + quantity,
                    figures ? Fixed(figures->quartiles.median, 3) : QStringLiteral("-"));
  rows.emplace_back(QStringLiteral("quartiles"), figures ? Fixed(figures->quartiles.lower, 3) +
                                                               QStringLiteral(" and ") +
                                                               Fixed(figures->quartiles.upper, 3)
                                                         : QStringLiteral("-"));
  rows.emplace_back(QStringLiteral("median absolute deviation"),
                    figures ? Fixed(figures->medianAbsoluteDeviation, 3) : QStringLiteral("-"));
  // The weights come from se(d), so the row belongs to the figures of d and is left out when the
  // panel shows a field.
  if (!FieldMap(picture) && figures && figures->weightedMedian) {
    rows.emplace_back(QStringLiteral("median weighted by 1/se(d)\u00b2"),
                      Fixed(*figures->weightedMedian, 3));
  }
  if (s.parasnis) {
    // The survey-wide figure beside the local ones; its interval assumes independent residuals.
    QString value = Fixed(s.parasnis->slope, 3);
    // A slope of 2.67 with a half-width of 0.05 reads "2.670 ± 0.050 (95 %)"; without a half-width
    // the slope stands alone.
    if (s.parasnis->halfWidth95) {
      value += QStringLiteral(" \u00b1 ") + Fixed(*s.parasnis->halfWidth95, 3) +
               QStringLiteral(" (95 %)");
    }
    rows.emplace_back(QStringLiteral("Parasnis, whole survey"), value);
  }
  const QFontMetricsF metrics(painter.font());
  // Measured with the font the rows are drawn in, so that no label runs into the values; the gap
  // between the columns is one line height.
  double labelWidth = 0;
  for (const auto& row : rows)
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(row.first));
  painter.setPen(QColor(kInk));
  double y = box.top() + metrics.ascent();
  for (const auto& [label, value] : rows) {
    painter.drawText(QPointF(box.left(), y), label);
    painter.drawText(QPointF(box.left() + labelWidth + metrics.height(), y), value);
    y += metrics.height() * 1.25;
  }
}

}  // namespace

// The colour bar uses this text, and on a field map the histogram's title does too, so the two
// cannot differ. D leaves the switch for the return below it.
QString ColourBarTitle(ColourBy colourBy) {
  switch (colourBy) {
    case ColourBy::SeD:
      return QStringLiteral("se(d) [g/cm\u00b3]");
    case ColourBy::Field:
      return QStringLiteral("density field [g/cm\u00b3]");
    case ColourBy::Bouguer:
      return QStringLiteral("Bouguer anomaly [mGal]");
    case ColourBy::D:
      break;
  }
  return kDTitle;
}

// Finds the box of the upright title: its length runs along the strip's height and its line height
// across, against the strip's right edge. `font` goes in and out and may come back smaller, so the
// title must be drawn with the font this leaves behind.
QRectF ColourBarTitleBox(const PictureLayout& layout, QFont& font, const QString& title) {
  const QRectF& strip = layout.colourBarTitle;
  QFontMetricsF metrics(font);
  const double length = metrics.horizontalAdvance(title);
  if (length > strip.height() && font.pixelSize() > 1) {
    // A title 400 long in a strip 300 high takes a 16 pixel font down to 12. The cast rounds down,
    // towards fitting, and the floor of 1 is there because Qt refuses a pixel size of 0.
    font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * strip.height() / length)));
    metrics = QFontMetricsF(font);
  }
  const double along = metrics.horizontalAdvance(title);
  const double across = metrics.height();
  const double half = along / 2;
  // Centred on the colour bar, then moved as far as needed to stay within the strip. The inner max
  // keeps the upper bound from falling below the lower one for a title longer than the strip,
  // since std::clamp is undefined with crossed bounds.
  const double centre = std::clamp(layout.colourBar.center().y(), strip.top() + half,
                                   std::max(strip.top() + half, strip.bottom() - half));
  return QRectF(strip.right() - across, centre - half, across, along);
}

// The painter must already be active, as its device is asked for the pixel ratio. The outer save
// and restore give the caller back its font, pen and clip.
void DrawResultPicture(QPainter& painter, const QRectF& area, const ResultPicture& picture,
                       const QRectF& dataWindow) {
  painter.save();
  const PictureLayout layout = LayOutPicture(area);
  const double f = layout.fontPixels;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(static_cast<int>(std::lround(f)));
  painter.setFont(font);
  painter.fillRect(area, Qt::white);

  // The arg() calls act on the literal before the file's name is joined on, so a "%1" in the name
  // is shown as it is.
  QString title =
      QString::fromStdString(picture.fileName) + QStringLiteral(" \u2014 %1 points, %2 passed")
                                                     .arg(picture.summary.points)
                                                     .arg(picture.summary.passed);
  if (picture.options.maxSe) {
    title += QStringLiteral(", %1 left out (se(d) above %2)")
                 .arg(picture.summary.leftOut)
                 .arg(Fixed(*picture.options.maxSe, 3));
  }
  if (const TrustRule& trust = picture.summary.trust; trust.seLimit) {
    // The trusted count is what remains of the passed points: 900 passed with 120 untrusted gives
    // 780.
    title += QStringLiteral(", %1 trusted: se(d) at most %2 (%3 \u00d7 its median %4)")
                 .arg(picture.summary.passed - picture.summary.untrusted)
                 .arg(Fixed(*trust.seLimit, 3), QString::number(kTrustedSeFactor),
                      Fixed(*trust.medianSe, 3));
  }
  if (picture.table && picture.table->truncated) title += QStringLiteral(", file cut short");
  QFont titleFont = font;
  titleFont.setBold(true);
  painter.setFont(titleFont);
  painter.setPen(QColor(kInk));
  painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter, title);
  // Back to the plain font, because the parts below measure and draw with painter.font().
  painter.setFont(font);

  // The layout's map frame and the data window fix the scale, and the ticks depend on both, so the
  // layout, the transform and the axes have to be made in this order.
  const MapTransform transform(layout.map, dataWindow);
  const PictureAxes axes = PreparePictureAxes(picture, layout, transform);
  // The clip cuts the points, the graticule and the scale bar at the frame. Its own save and
  // restore lift it again before the axes, whose ticks and labels lie outside the frame and would
  // otherwise vanish.
  painter.save();
  painter.setClipRect(layout.map);
  painter.drawImage(layout.map.topLeft(),
                    PointLayer(picture, transform, painter.device()->devicePixelRatioF()));
  if (picture.crs) DrawGraticule(painter, transform, *picture.crs, f);
  DrawScaleBar(painter, transform, axes, f);
  painter.restore();
  painter.setPen(QPen(QColor(kFrameColour), 1));
  // Drawn after the point layer, so that dots at the edge do not cover the outline.
  painter.drawRect(layout.map);
  DrawMapAxes(painter, transform, axes, f);
  DrawColourBar(painter, layout, picture, f);
  DrawHistogram(painter, layout.histogram, picture, axes, f);
  DrawSummary(painter, layout.summary, picture);
  painter.restore();
}
