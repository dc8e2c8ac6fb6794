/*
 * Draws a radius sweep with QPainter and can write the same drawing to a file. DrawSweepPlot first
 * derives both axis ranges from the pairs, then maps data to pixels through small lambdas that the
 * grid, curves, markers and labels share. Later layers are painted over earlier ones: grid,
 * quartile band, medians, then frame and texts. The pairs must ascend in inner radius and the
 * radii be positive, because the first and last pair set the horizontal range and their logarithms
 * are taken.
 */
#include "view/sweep_plot.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "view/picture_file.h"

namespace {

// These colours serve both the curves and their legend swatches, so a change here keeps the two in
// step.
const QColor kBand(158, 202, 225);
const QColor kMedian(33, 113, 181);
const QColor kWeighted(203, 24, 29);
const QColor kParasnis(35, 139, 69);
const QColor kPassed(115, 115, 115);

QString Number(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Ticks at 1, 2 and 5 times the powers of ten within [low, high].
std::vector<double> LogTicks(double low, double high) {
  std::vector<double> ticks;
  // The decades run from the one holding `low` to the one closing above `high`, and the test below
  // drops what falls outside. For 80 to 1250 the exponents 1 to 4 are tried and 100, 200, 500 and
  // 1000 remain.
  for (int e = static_cast<int>(std::floor(std::log10(low))); e <= std::ceil(std::log10(high));
       ++e) {
    for (const double m : {1.0, 2.0, 5.0}) {
      const double t = m * std::pow(10.0, e);
      if (t >= low && t <= high) ticks.push_back(t);
    }
  }
  return ticks;
}

// A step of 1, 2 or 5 times a power of ten giving about five ticks over `span`.
double LinearStep(double span) {
  // Takes the smallest round step not under a fifth of the span: a span of 0.58 gives raw 0.116
  // and power 0.1, where 0.1 is too small, so the step is 0.2. The span must be above 0 for the
  // logarithm.
  const double raw = span / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

}  // namespace

void DrawSweepPlot(QPainter& painter, const QRectF& area, const SweepPlot& plot) {
  painter.save();
  painter.fillRect(area, Qt::white);
  QFont font = painter.font();
  // A 600 pixel high area gives 13 pixels. The margins, pens and markers are multiples of the
  // resulting line height, so the whole plot scales with its area.
  font.setPixelSize(std::max(10, static_cast<int>(area.height() / 45)));
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const qreal line = metrics.height();
  // The margins hold what is drawn outside the frame: the title above, tick labels and turned axis
  // titles at the sides, and tick labels, axis title and legend rows below.
  const QRectF frame = area.adjusted(5 * line, 3 * line, -5 * line, -5.5 * line);

  painter.setPen(Qt::black);
  painter.drawText(QRectF(area.left(), area.top() + 0.5 * line, area.width(), 1.5 * line),
                   Qt::AlignCenter,
                   QStringLiteral("Reduction density against the inner radius: %1")
                       .arg(QString::fromStdString(plot.surveyName)));
  // The code below reads front() and back(), so a plot without pairs ends here with its title
  // only; this path needs its own restore() to match the save() above.
  if (plot.pairs.empty()) {
    painter.restore();
    return;
  }

  // The axes' ranges.
  double xLow = plot.pairs.front().innerM, xHigh = plot.pairs.back().innerM;
  // The margin is a factor because the axis is logarithmic: pairs from 100 to 1000 span 80 to
  // 1250. It also keeps the span above zero for a single pair, which X divides by.
  xLow /= 1.25;
  xHigh *= 1.25;
  double yLow = INFINITY, yHigh = -INFINITY;
  // Widens the vertical range to take in `v`; a NaN or an infinity is skipped, as it would spoil
  // every later position.
  const auto cover = [&](double v) {
    if (std::isfinite(v)) {
      yLow = std::min(yLow, v);
      yHigh = std::max(yHigh, v);
    }
  };
  for (const SweepPlotPair& p : plot.pairs) {
    if (p.quartiles) {
      cover(p.quartiles->lower);
      cover(p.quartiles->upper);
    }
    if (p.weightedMedian) {
      // The same 1.96 standard errors as drawn further down, so the ends of the interval lie
      // inside the frame.
      const double half = p.weightedMedianSe ? 1.96 * *p.weightedMedianSe : 0;
      cover(*p.weightedMedian - half);
      cover(*p.weightedMedian + half);
    }
  }
  if (plot.parasnis) cover(plot.parasnis->slope);
  // Still inverted when nothing finite was covered; 2 to 3 then stands in, so that the axis can be
  // drawn.
  if (!(yLow <= yHigh)) {
    yLow = 2;
    yHigh = 3;
  }
  // A flat sweep is widened to at least 0.1, which keeps Y from dividing by zero and the tick step
  // from becoming too fine for two decimals.
  if (yHigh - yLow < 0.1) {
    yLow -= 0.05;
    yHigh += 0.05;
  }
  const double pad = (yHigh - yLow) * 0.08;
  yLow -= pad;
  yHigh += pad;
  const auto X = [&](double m) {
    return frame.left() +
           (std::log10(m) - std::log10(xLow)) / (std::log10(xHigh) - std::log10(xLow)) *
               frame.width();
  };
  const auto Y = [&](double d) {
    return frame.bottom() - (d - yLow) / (yHigh - yLow) * frame.height();
  };
  // The passed share has a fixed scale of its own, 0 at the frame's bottom and 1 at its top,
  // whatever the range of d.
  const auto YShare = [&](double share) { return frame.bottom() - share * frame.height(); };

  // Grid and ticks.
  painter.setPen(QPen(QColor(225, 225, 225), 0));
  const double step = LinearStep(yHigh - yLow);
  std::vector<double> yTicks;
  // Starts at the first multiple of the step inside the range: from 2.53 with a step of 0.2 that
  // is 2.6. The ticks are kept for the labels drawn later.
  for (double t = std::ceil(yLow / step) * step; t <= yHigh; t += step) yTicks.push_back(t);
  for (const double t : yTicks) painter.drawLine(QPointF(frame.left(), Y(t)), QPointF(frame.right(), Y(t)));
  const std::vector<double> xTicks = LogTicks(xLow, xHigh);
  for (const double t : xTicks) painter.drawLine(QPointF(X(t), frame.top()), QPointF(X(t), frame.bottom()));

  // The quartile band and the median.
  QPolygonF band, median;
  for (const SweepPlotPair& p : plot.pairs) {
    if (p.quartiles) band << QPointF(X(p.innerM), Y(p.quartiles->upper));
  }
  // Going back along the lower quartiles closes the band into one outline; in forward order its
  // edges would cross. Pairs without quartiles are skipped, so the band runs straight between
  // their neighbours.
  for (auto it = plot.pairs.rbegin(); it != plot.pairs.rend(); ++it) {
    if (it->quartiles) band << QPointF(X(it->innerM), Y(it->quartiles->lower));
  }
  for (const SweepPlotPair& p : plot.pairs) {
    if (p.quartiles) median << QPointF(X(p.innerM), Y(p.quartiles->median));
  }
  painter.setClipRect(frame);
  painter.setPen(Qt::NoPen);
  // Partly transparent, so that the grid stays visible through the band.
  painter.setBrush(QColor(kBand.red(), kBand.green(), kBand.blue(), 150));
  painter.drawPolygon(band);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kMedian, line / 6));
  painter.drawPolyline(median);
  for (const QPointF& q : median) painter.drawEllipse(q, line / 4, line / 4);

  // The Parasnis line.
  if (plot.parasnis) {
    painter.setPen(QPen(kParasnis, line / 8, Qt::DashLine));
    const qreal y = Y(plot.parasnis->slope);
    painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
  }

  // The passed share, on the right axis.
  QPolygonF passed;
  for (const SweepPlotPair& p : plot.pairs) passed << QPointF(X(p.innerM), YShare(p.passedShare));
  painter.setPen(QPen(kPassed, line / 10, Qt::DotLine));
  painter.drawPolyline(passed);
  for (const QPointF& q : passed) {
    painter.drawRect(QRectF(q.x() - line / 5, q.y() - line / 5, line / 2.5, line / 2.5));
  }

  // The weighted median with its 95 % interval.
  painter.setPen(QPen(kWeighted, line / 8));
  painter.setBrush(kWeighted);
  for (const SweepPlotPair& p : plot.pairs) {
    if (!p.weightedMedian) continue;
    // Shifted a little to the right, so that the diamond and its interval do not hide the median's
    // circle at the same radius.
    const qreal x = X(p.innerM) + line / 3;
    if (p.weightedMedianSe) {
      const double half = 1.96 * *p.weightedMedianSe;
      painter.drawLine(QPointF(x, Y(*p.weightedMedian - half)), QPointF(x, Y(*p.weightedMedian + half)));
      painter.drawLine(QPointF(x - line / 4, Y(*p.weightedMedian - half)), QPointF(x + line / 4, Y(*p.weightedMedian - half)));
      painter.drawLine(QPointF(x - line / 4, Y(*p.weightedMedian + half)), QPointF(x + line / 4, Y(*p.weightedMedian + half)));
    }
    QPolygonF diamond;
    const qreal r = line / 3;
    const qreal y = Y(*p.weightedMedian);
    diamond << QPointF(x, y - r) << QPointF(x + r, y) << QPointF(x, y + r) << QPointF(x - r, y);
    painter.drawPolygon(diamond);
  }
  // The brush must be cleared before the frame is drawn, or drawRect would fill it and cover the
  // whole plot.
  painter.setBrush(Qt::NoBrush);

  // The suggested pair.
  for (const SweepPlotPair& p : plot.pairs) {
    if (!p.suggested) continue;
    painter.setPen(QPen(Qt::black, line / 10, Qt::DashDotLine));
    painter.drawLine(QPointF(X(p.innerM), frame.top()), QPointF(X(p.innerM), frame.bottom()));
    painter.drawText(QPointF(X(p.innerM) + line / 4, frame.top() + line),
                     QStringLiteral("suggested %1/%2 m")
                         .arg(Number(p.innerM, 0), Number(p.outerM, 0)));
  }
  // The labels, axis titles and legend lie outside the frame and would be cut off by its clip.
  painter.setClipping(false);

  // Frame, tick labels and axis titles.
  painter.setPen(QPen(Qt::black, 0));
  painter.drawRect(frame);
  for (const double t : yTicks) {
    // The padded range is at least 0.116 wide, so the step is never under 0.05 and two decimals
    // tell neighbouring ticks apart.
    painter.drawText(QRectF(frame.left() - 4.8 * line, Y(t) - line / 2, 4.5 * line, line),
                     Qt::AlignRight | Qt::AlignVCenter, Number(t, step < 0.1 ? 2 : 1));
  }
  for (const double t : xTicks) {
    painter.drawText(QRectF(X(t) - 3 * line, frame.bottom() + line / 4, 6 * line, line),
                     Qt::AlignCenter, QString::number(t, 'g', 6));
  }
  for (int percent = 0; percent <= 100; percent += 25) {
    painter.drawText(QRectF(frame.right() + line / 3, YShare(percent / 100.0) - line / 2,
                            4 * line, line),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1 %").arg(percent));
  }
  // The axis title names the ratio of outer to inner radius only if all pairs share it, within a
  // relative 1e-9 for rounding.
  const double ratio = plot.pairs.front().outerM / plot.pairs.front().innerM;
  bool oneRatio = true;
  for (const SweepPlotPair& p : plot.pairs) {
    oneRatio = oneRatio && std::fabs(p.outerM / p.innerM - ratio) < 1e-9 * ratio;
  }
  painter.drawText(QRectF(frame.left(), frame.bottom() + 1.5 * line, frame.width(), line),
                   Qt::AlignCenter,
                   oneRatio ? QStringLiteral("inner radius [m], logarithmic (outer radius %1 x inner)")
                                  .arg(QString::number(ratio, 'g', 6))
                            : QStringLiteral("inner radius [m], logarithmic"));
  // Moving the origin to the title's centre before turning lets the text rectangle be centred on
  // zero, with the frame's height as its width.
  painter.save();
  painter.translate(area.left() + 1.2 * line, frame.center().y());
  painter.rotate(-90);
  painter.drawText(QRectF(-frame.height() / 2, -line / 2, frame.height(), line), Qt::AlignCenter,
                   QStringLiteral("d [g/cm³]"));
  painter.restore();
  painter.save();
  painter.translate(area.right() - 1.2 * line, frame.center().y());
  painter.rotate(90);
  painter.drawText(QRectF(-frame.height() / 2, -line / 2, frame.height(), line), Qt::AlignCenter,
                   QStringLiteral("points that passed their minimum [%]"));
  painter.restore();

  // The legend, below the axis title.
  struct Entry {
    QColor colour;
    QString text;
  };
  std::vector<Entry> entries = {
      {kMedian, QStringLiteral("median d, trusted points")},
      {kBand, QStringLiteral("quartiles")},
      {kWeighted, QStringLiteral("weighted median, 95 % interval")},
      {kPassed, QStringLiteral("passed (right axis)")}};
  if (plot.parasnis) {
    entries.push_back({kParasnis, QStringLiteral("Parasnis, whole survey: %1")
                                      .arg(Number(plot.parasnis->slope, 3))});
  }
  qreal x = frame.left();
  qreal y = frame.bottom() + 3 * line;
  for (const Entry& e : entries) {
    const qreal width = metrics.horizontalAdvance(e.text);
    // Starts a new row when the swatch and text would pass the right margin; the first test keeps
    // an entry too wide for any row from leaving an empty one.
    if (x > frame.left() && x + 1.3 * line + width > area.right() - line) {
      x = frame.left();
      y += 1.2 * line;
    }
    painter.fillRect(QRectF(x, y - line / 4, line, line / 2), e.colour);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(x + 1.3 * line, y + line / 3), e.text);
    // The text starts 1.3 lines after the swatch's left edge, which leaves a gap of 0.7 lines
    // before the next entry.
    x += 2 * line + width;
  }
  painter.restore();
}

// Passes DrawSweepPlot on as a callback, so the file shows what the screen does, and returns
// SavePictureFile's text.
std::string SaveSweepPlot(const std::string& path, const SweepPlot& plot, const QSize& size) {
  return SavePictureFile(QString::fromStdString(path), size,
                         QString::fromStdString(plot.surveyName),
                         [&](QPainter& painter, const QRectF& area) {
                           DrawSweepPlot(painter, area, plot);
                         })
      .toStdString();
}
