#include "view/result_picture.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr QRgb kGrey = qRgb(165, 165, 165);
constexpr QRgb kInk = qRgb(30, 30, 30);
constexpr QRgb kFrameColour = qRgb(120, 120, 120);

QString Fixed(double value, int decimals) {
  // std::to_chars writes what printf's "%.<decimals>f" writes in the classic locale, whatever the
  // process's locale, so the figures are the companion's to the last digit.
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return QStringLiteral("?");
  return QString::fromLatin1(text, static_cast<int>(end - text));
}

// A step of 1, 2 or 5 times a power of ten near `rough`.
double NiceStep(double rough) {
  if (!(rough > 0) || !std::isfinite(rough)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  const double fraction = rough / power;
  const double nice = fraction < 1.5 ? 1 : fraction < 3.5 ? 2 : fraction < 7.5 ? 5 : 10;
  return nice * power;
}

struct Ticks {
  std::vector<double> values;
  int decimals = 0;
};

// Round values inside [low, high], about `count` of them.
Ticks NiceTicks(double low, double high, int count) {
  Ticks ticks;
  if (!(high > low)) {
    ticks.values.push_back(low);
    ticks.decimals = 3;
    return ticks;
  }
  const double step = NiceStep((high - low) / std::max(count, 1));
  ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  for (double k = std::ceil(low / step - 1e-9); k * step <= high + step * 1e-9; k += 1) {
    ticks.values.push_back(k * step + 0.0);  // + 0.0: no "-0" label
    if (ticks.values.size() > 100) break;
  }
  return ticks;
}

// A length of the scale bar, a step of NiceStep: whole kilometres from 1 km up.
QString DistanceText(double metres) {
  if (metres >= 1000) return Fixed(metres / 1000, 0) + QStringLiteral(" km");
  return Fixed(metres, metres >= 1 ? 0 : 2) + QStringLiteral(" m");
}

// Offsets of the pixels of a round dot `diameter` (odd) pixels wide, centred on a pixel.
std::vector<QPoint> DotOffsets(int diameter) {
  std::vector<QPoint> offsets;
  const int half = diameter / 2;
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
  const QSize size(std::max(1, static_cast<int>(std::ceil(frame.width() * pixelRatio))),
                   std::max(1, static_cast<int>(std::ceil(frame.height() * pixelRatio))));
  QImage layer(size, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  layer.setDevicePixelRatio(pixelRatio);
  const std::size_t shown = picture.grey.size() + picture.coloured.size();
  if (shown == 0 || picture.table == nullptr) return layer;

  // Dots about half the mean spacing of the points at this zoom: 3, 5 or 7 pixels wide.
  const double extentPixels = std::max(picture.extent.width(), 1e-9) *
                              std::max(picture.extent.height(), 1e-9) *
                              std::pow(transform.PixelsPerMetre() * pixelRatio, 2);
  const double spacing = std::sqrt(extentPixels / static_cast<double>(shown));
  const int diameter = 2 * std::clamp(static_cast<int>(std::lround(0.25 * spacing)), 1, 3) + 1;
  const std::vector<QPoint> colouredDot = DotOffsets(diameter);
  const std::vector<QPoint> greyDot = DotOffsets(diameter > 3 ? 3 : 1);

  std::array<QRgb, 256> palette{};
  for (int i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = ViridisColour(i);

  const int width = layer.width();
  const int height = layer.height();
  auto* const pixels = reinterpret_cast<QRgb*>(layer.bits());
  const auto stride = static_cast<std::size_t>(layer.bytesPerLine() / 4);
  const auto stamp = [&](const ResultRecord& r, const std::vector<QPoint>& dot, QRgb colour) {
    const QPointF p = (transform.ToPixel(r.point.x, r.point.y) - frame.topLeft()) * pixelRatio;
    if (!(p.x() > -10 && p.y() > -10 && p.x() < width + 10 && p.y() < height + 10)) return;
    const int cx = static_cast<int>(std::floor(p.x()));
    const int cy = static_cast<int>(std::floor(p.y()));
    for (const QPoint& o : dot) {
      const int x = cx + o.x();
      const int y = cy + o.y();
      if (x >= 0 && y >= 0 && x < width && y < height) {
        pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] = colour;
      }
    }
  };
  const auto& records = picture.table->records;
  for (const std::uint32_t i : picture.grey) stamp(records[i], greyDot, kGrey);
  const ValueRange range = picture.colourRange.value_or(ValueRange{});
  for (const std::uint32_t i : picture.coloured) {
    const ResultRecord& r = records[i];
    stamp(r, colouredDot,
          palette[static_cast<std::size_t>(ColourIndex(ColourValue(picture, r), range))]);
  }
  return layer;
}

void DrawMapAxes(QPainter& painter, const MapTransform& transform, double f) {
  const QRectF frame = transform.Frame();
  const QRectF data = transform.VisibleData();
  const QFontMetricsF metrics(painter.font());
  painter.setPen(QPen(QColor(kInk), 1));
  const double tick = 0.4 * f;
  const Ticks xTicks =
      NiceTicks(data.left(), data.right(), std::max(2, int(frame.width() / (9 * f))));
  for (const double x : xTicks.values) {
    const double px = transform.ToPixel(x, 0).x();
    painter.drawLine(QPointF(px, frame.bottom()), QPointF(px, frame.bottom() + tick));
    const QString label = Fixed(x, xTicks.decimals);
    const double w = metrics.horizontalAdvance(label);
    painter.drawText(QPointF(px - w / 2, frame.bottom() + tick + metrics.ascent()), label);
  }
  const Ticks yTicks =
      NiceTicks(data.top(), data.bottom(), std::max(2, int(frame.height() / (4 * f))));
  double widestYLabel = 0;
  for (const double y : yTicks.values) {
    const double py = transform.ToPixel(0, y).y();
    painter.drawLine(QPointF(frame.left() - tick, py), QPointF(frame.left(), py));
    const QString label = Fixed(y, yTicks.decimals);
    const double w = metrics.horizontalAdvance(label);
    widestYLabel = std::max(widestYLabel, w);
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
  painter.drawText(QPointF(-metrics.horizontalAdvance(yTitle) / 2, -metrics.descent()), yTitle);
  painter.restore();
}

void DrawScaleBar(QPainter& painter, const MapTransform& transform, double f) {
  const QRectF frame = transform.Frame();
  const double metresAcross = frame.width() / transform.PixelsPerMetre();
  double length = NiceStep(metresAcross / 5);
  if (length * transform.PixelsPerMetre() > frame.width() / 3) length /= 2;
  const double pixels = length * transform.PixelsPerMetre();
  const QString label = DistanceText(length);
  const QFontMetricsF metrics(painter.font());
  const QPointF origin(frame.left() + f, frame.bottom() - f);
  const QRectF box(origin.x() - 0.4 * f, origin.y() - metrics.height() - 0.9 * f,
                   std::max(pixels, metrics.horizontalAdvance(label)) + 0.8 * f,
                   metrics.height() + 1.3 * f);
  painter.fillRect(box, QColor(255, 255, 255, 200));
  painter.fillRect(QRectF(origin.x(), origin.y() - 0.35 * f, pixels, 0.35 * f), QColor(kInk));
  painter.setPen(QColor(kInk));
  painter.drawText(QPointF(origin.x(), origin.y() - 0.6 * f), label);
}

void DrawColourBar(QPainter& painter, const QRectF& bar, const ResultPicture& picture, double f) {
  const QFontMetricsF metrics(painter.font());
  painter.setPen(QColor(kInk));
  const QString title =
      picture.options.colourBy == ColourBy::SeD ? QStringLiteral("se(d)") : QStringLiteral("d");
  painter.drawText(QPointF(bar.left(), bar.top() - 1.2 * f), title);
  if (!picture.colourRange) return;
  const ValueRange range = *picture.colourRange;
  QImage gradient(1, 256, QImage::Format_RGB32);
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
  const auto yOf = [&](double v) {
    if (!(range.high > range.low)) return bar.center().y();
    return bar.bottom() - (v - range.low) / (range.high - range.low) * bar.height();
  };
  const Ticks ticks = NiceTicks(range.low, range.high, 5);
  const int decimals = std::max(ticks.decimals, 1);
  for (const double v : ticks.values) {
    const double y = yOf(v);
    painter.drawLine(QPointF(bar.right(), y), QPointF(bar.right() + 0.3 * f, y));
    painter.drawText(QPointF(bar.right() + 0.5 * f, y + metrics.ascent() / 2 - 1),
                     Fixed(v, decimals));
  }
  // The range itself, under the bar.
  painter.drawText(QPointF(bar.left() - 0.5 * f, bar.bottom() + 1.4 * f + metrics.ascent()),
                   Fixed(range.low, 3) + QStringLiteral(" to"));
  painter.drawText(
      QPointF(bar.left() - 0.5 * f, bar.bottom() + 1.4 * f + metrics.height() + metrics.ascent()),
      Fixed(range.high, 3));
}

void DrawHistogram(QPainter& painter, const QRectF& frame, const ResultPicture& picture, double f) {
  const QFontMetricsF metrics(painter.font());
  const Histogram& h = picture.histogram;
  painter.setPen(QColor(kInk));
  painter.drawText(QPointF(frame.left(), frame.top() - 0.6 * f),
                   QStringLiteral("d of the passed points"));
  if (h.counts.empty()) {
    painter.drawText(frame, Qt::AlignCenter, QStringLiteral("no point passed its minimum"));
    return;
  }
  // Some room above the highest bar.
  const double highest =
      std::max<double>(1, *std::max_element(h.counts.begin(), h.counts.end())) * 1.06;
  const double binWidth = frame.width() / static_cast<double>(h.counts.size());
  const bool colourBars = picture.options.colourBy == ColourBy::D;
  const double span = h.range.high - h.range.low;
  for (std::size_t i = 0; i < h.counts.size(); ++i) {
    const double barHeight = highest == 0 ? 0 : frame.height() * h.counts[i] / highest;
    const QRectF bar(frame.left() + binWidth * static_cast<double>(i), frame.bottom() - barHeight,
                     binWidth, barHeight);
    const double centre =
        h.range.low + span * (static_cast<double>(i) + 0.5) / static_cast<double>(h.counts.size());
    const QColor colour = colourBars && picture.colourRange
                              ? QColor(ColourFor(centre, *picture.colourRange))
                              : QColor(120, 140, 170);
    painter.fillRect(bar, colour);
  }
  painter.setPen(QPen(QColor(kFrameColour), 1));
  painter.drawLine(frame.bottomLeft(), frame.bottomRight());
  painter.drawLine(frame.bottomLeft(), frame.topLeft());

  const auto xOf = [&](double v) {
    return frame.left() + (v - h.range.low) / span * frame.width();
  };
  painter.setPen(QColor(kInk));
  const Ticks xTicks =
      NiceTicks(h.range.low, h.range.high, std::max(2, int(frame.width() / (6 * f))));
  for (const double v : xTicks.values) {
    const double x = xOf(v);
    painter.drawLine(QPointF(x, frame.bottom()), QPointF(x, frame.bottom() + 0.4 * f));
    const QString label = Fixed(v, std::max(xTicks.decimals, 1));
    painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2,
                             frame.bottom() + 0.4 * f + metrics.ascent()),
                     label);
  }
  const Ticks yTicks = NiceTicks(0, highest, 4);
  for (const double v : yTicks.values) {
    const double y = frame.bottom() - (highest == 0 ? 0 : v / highest * frame.height());
    painter.drawLine(QPointF(frame.left() - 0.4 * f, y), QPointF(frame.left(), y));
    const QString label = Fixed(v, 0);
    painter.drawText(QPointF(frame.left() - 0.6 * f - metrics.horizontalAdvance(label),
                             y + metrics.ascent() / 2 - 1),
                     label);
  }
  if (const auto& q = picture.summary.quartiles) {
    const auto mark = [&](double v, Qt::PenStyle style) {
      if (v < h.range.low || v > h.range.high) return;
      painter.setPen(QPen(QColor(200, 40, 40), std::max(1.0, f / 8), style));
      painter.drawLine(QPointF(xOf(v), frame.top()), QPointF(xOf(v), frame.bottom()));
    };
    mark(q->lower, Qt::DashLine);
    mark(q->upper, Qt::DashLine);
    mark(q->median, Qt::SolidLine);
  }
  painter.setPen(QColor(kInk));
  painter.drawText(
      QPointF(frame.center().x(), frame.bottom() + 0.4 * f + metrics.height() + metrics.ascent()),
      QStringLiteral("d"));
  QStringList legend = {QStringLiteral("red: median (solid) and quartiles (dashed)")};
  if (h.below > 0 || h.above > 0) {
    legend << QStringLiteral("beyond the 2nd to 98th percentile: %1 below, %2 above")
                  .arg(h.below)
                  .arg(h.above);
  }
  double y = frame.bottom() + 0.4 * f + 2 * metrics.height() + metrics.ascent();
  for (const QString& line : legend) {
    painter.drawText(QPointF(frame.left() - 3 * f, y), line);
    y += metrics.height();
  }
}

void DrawSummary(QPainter& painter, const QRectF& box, const ResultPicture& picture) {
  const DSummary& s = picture.summary;
  const auto figure = [](const std::optional<double>& v) {
    return v ? Fixed(*v, 3) : QStringLiteral("-");
  };
  std::vector<std::pair<QString, QString>> rows = {
      {QStringLiteral("points"), QString::number(s.points)},
      {QStringLiteral("passed"), QString::number(s.passed)},
  };
  if (picture.options.maxSe) {
    rows.emplace_back(QStringLiteral("left out, se(d) above ") + Fixed(*picture.options.maxSe, 3),
                      QString::number(s.leftOut));
  }
  rows.emplace_back(QStringLiteral("median of d"),
                    s.quartiles ? Fixed(s.quartiles->median, 3) : QStringLiteral("-"));
  rows.emplace_back(QStringLiteral("quartiles"), s.quartiles ? Fixed(s.quartiles->lower, 3) +
                                                                   QStringLiteral(" and ") +
                                                                   Fixed(s.quartiles->upper, 3)
                                                             : QStringLiteral("-"));
  rows.emplace_back(QStringLiteral("mean"), figure(s.mean));
  rows.emplace_back(QStringLiteral("standard deviation"), figure(s.standardDeviation));
  const QFontMetricsF metrics(painter.font());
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

ResultPicture PrepareResultPicture(std::shared_ptr<const ResultTable> table,
                                   const QString& fileName, const PictureOptions& options) {
  const bool needsSe = options.colourBy == ColourBy::SeD || options.maxSe.has_value();
  if (needsSe && (table == nullptr || !table->hasSe)) {
    throw PictureOptionError(
        "colouring by se(d) or leaving points out by "
        "se(d) needs a file with an se_d column "
        "(the companion's CSV)");
  }
  ResultPicture picture;
  picture.table = table;
  picture.fileName = fileName;
  picture.options = options;
  if (table == nullptr) return picture;

  const auto& records = table->records;
  std::vector<double> dOfPassed;
  std::vector<double> colourValues;
  double minX = std::numeric_limits<double>::infinity();
  double minY = minX;
  double maxX = -minX;
  double maxY = -minX;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ResultRecord& r = records[i];
    minX = std::min(minX, r.point.x);
    maxX = std::max(maxX, r.point.x);
    minY = std::min(minY, r.point.y);
    maxY = std::max(maxY, r.point.y);
    if (options.maxSe && r.se_d && *r.se_d > *options.maxSe) {
      ++picture.summary.leftOut;
      continue;
    }
    const auto index = static_cast<std::uint32_t>(i);
    if (r.passed) dOfPassed.push_back(r.result.d);
    if (r.passed && (options.colourBy == ColourBy::D || r.se_d)) {
      picture.coloured.push_back(index);
      colourValues.push_back(options.colourBy == ColourBy::D ? r.result.d : *r.se_d);
    } else {
      picture.grey.push_back(index);
    }
  }
  if (!records.empty()) picture.extent = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));

  picture.colourRange = RobustRange(colourValues);
  if (picture.colourRange) {
    for (const double v : colourValues) {
      if (v < picture.colourRange->low) ++picture.colouredBelow;
      if (v > picture.colourRange->high) ++picture.colouredAbove;
    }
  }

  DSummary& s = picture.summary;
  s.points = records.size();
  s.passed = dOfPassed.size();
  s.quartiles = ComputeQuartiles(dOfPassed);
  s.mean = Mean(dOfPassed);
  s.standardDeviation = StandardDeviation(dOfPassed);

  if (const auto dRange = RobustRange(dOfPassed)) {
    Histogram& h = picture.histogram;
    h.range = *dRange;
    if (!(h.range.high > h.range.low)) {
      const double half = std::max(std::abs(h.range.low), 1.0) * 0.01;
      h.range = {h.range.low - half, h.range.high + half};
    }
    // Bins of Freedman and Diaconis' width, 2 IQR / n^(1/3), 10 to 120 of them over the range.
    const double iqr = s.quartiles->upper - s.quartiles->lower;
    const double width = 2 * iqr / std::cbrt(static_cast<double>(dOfPassed.size()));
    const double wanted = width > 0 ? (h.range.high - h.range.low) / width : 10;
    const auto bins = static_cast<std::size_t>(std::clamp(std::ceil(wanted), 10.0, 120.0));
    h.counts.assign(bins, 0);
    const double span = h.range.high - h.range.low;
    for (const double d : dOfPassed) {
      if (d < h.range.low) {
        ++h.below;
      } else if (d > h.range.high) {
        ++h.above;
      } else {
        const auto bin =
            static_cast<std::size_t>((d - h.range.low) / span * static_cast<double>(bins));
        ++h.counts[std::min(bin, bins - 1)];
      }
    }
  }
  return picture;
}

double ColourValue(const ResultPicture& picture, const ResultRecord& record) {
  if (picture.options.colourBy == ColourBy::SeD && record.se_d) return *record.se_d;
  return record.result.d;
}

QRectF DefaultDataWindow(const ResultPicture& picture) {
  if (picture.extent.isNull() && (picture.table == nullptr || picture.table->records.empty())) {
    return QRectF(0, 0, 1, 1);
  }
  const QRectF e = picture.extent;
  // A margin of 3% of the larger side, and some room for a single point or a line of points.
  const double margin = std::max({e.width(), e.height(), 1.0}) * 0.03;
  return e.adjusted(-margin, -margin, margin, margin);
}

PictureLayout LayOutPicture(const QRectF& area) {
  PictureLayout layout;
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
  layout.histogram = QRectF(QPointF(split + 4.5 * f, top + 0.6 * f),
                            QPointF(area.right() - 1.5 * f, top + (area.bottom() - top) * 0.5));
  layout.summary = QRectF(QPointF(split + 1.5 * f, layout.histogram.bottom() + 7.2 * f),
                          QPointF(area.right() - f, area.bottom() - f));
  return layout;
}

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

void DrawResultPicture(QPainter& painter, const QRectF& area, const ResultPicture& picture,
                       const QRectF& dataWindow) {
  painter.save();
  const PictureLayout layout = LayOutPicture(area);
  const double f = layout.fontPixels;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(static_cast<int>(std::lround(f)));
  painter.setFont(font);
  painter.fillRect(area, Qt::white);

  QString title = picture.fileName + QStringLiteral(" \u2014 %1 points, %2 passed")
                                         .arg(picture.summary.points)
                                         .arg(picture.summary.passed);
  if (picture.options.maxSe) {
    title += QStringLiteral(", %1 left out (se(d) above %2)")
                 .arg(picture.summary.leftOut)
                 .arg(Fixed(*picture.options.maxSe, 3));
  }
  if (picture.table && picture.table->truncated) title += QStringLiteral(", file cut short");
  QFont titleFont = font;
  titleFont.setBold(true);
  painter.setFont(titleFont);
  painter.setPen(QColor(kInk));
  painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter, title);
  painter.setFont(font);

  const MapTransform transform(layout.map, dataWindow);
  painter.save();
  painter.setClipRect(layout.map);
  painter.drawImage(layout.map.topLeft(),
                    PointLayer(picture, transform, painter.device()->devicePixelRatioF()));
  DrawScaleBar(painter, transform, f);
  painter.restore();
  painter.setPen(QPen(QColor(kFrameColour), 1));
  painter.drawRect(layout.map);
  DrawMapAxes(painter, transform, f);
  DrawColourBar(painter, layout.colourBar, picture, f);
  DrawHistogram(painter, layout.histogram, picture, f);
  DrawSummary(painter, layout.summary, picture);
  painter.restore();
}

std::optional<std::size_t> PointAt(const ResultPicture& picture, const MapTransform& transform,
                                   const QPointF& pixel, double radiusPixels) {
  if (picture.table == nullptr || !transform.Frame().contains(pixel)) return std::nullopt;
  std::optional<std::size_t> nearest;
  double best = radiusPixels * radiusPixels;
  const auto& records = picture.table->records;
  for (const auto* list : {&picture.grey, &picture.coloured}) {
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

QString PointDescription(const ResultRecord& record, bool withSe) {
  QString text =
      QStringLiteral("point %1\nx %2\ny %3\n")
          .arg(Fixed(record.point.point, 0), Fixed(record.point.x, 3), Fixed(record.point.y, 3));
  text += record.passed ? QStringLiteral("d %1").arg(Fixed(record.result.d, 3))
                        : QStringLiteral("d - (below the minimum)");
  text += QStringLiteral("\nn %1, N %2").arg(record.result.n).arg(record.result.N);
  if (withSe) {
    text +=
        QStringLiteral("\nse(d) ") + (record.se_d ? Fixed(*record.se_d, 3) : QStringLiteral("-"));
  }
  return text;
}

QString SaveResultPicture(const QString& path, const ResultPicture& picture, const QSize& size,
                          const QRectF& dataWindow) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  const bool svg = suffix == QLatin1String("svg");
  if (!svg && !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
    return QStringLiteral("the name of an image file ends in .png or .svg, not '%1'")
        .arg(QFileInfo(path).fileName());
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return QStringLiteral("Error by writing file %1: %2").arg(path, file.errorString());
  }
  const QRectF area(QPointF(0, 0), QSizeF(size));
  if (svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(size);
    generator.setViewBox(area);
    generator.setTitle(picture.fileName);
    QPainter painter(&generator);
    DrawResultPicture(painter, area, picture, dataWindow);
    painter.end();
  } else {
    QImage image(size, QImage::Format_RGB32);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::TextAntialiasing);
      DrawResultPicture(painter, area, picture, dataWindow);
    }
    QImageWriter writer(&file, suffix.toLatin1());
    if (!writer.write(image)) {
      return QStringLiteral("Error by writing file %1: %2").arg(path, writer.errorString());
    }
  }
  if (file.error() != QFileDevice::NoError) {
    return QStringLiteral("Error by writing file %1: %2").arg(path, file.errorString());
  }
  file.close();
  if (file.error() != QFileDevice::NoError) {
    return QStringLiteral("Error by writing file %1: %2").arg(path, file.errorString());
  }
  return {};
}

QString FormatFigure(double value) { return Fixed(value, 3); }
