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

// The half width of the 95 % interval, in standard errors.
constexpr double kInterval95 = 1.96;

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

// Where the plot's values land in its frame: the inner radius on a logarithmic axis, d on a
// linear one, and the passed share from the frame's bottom (0) to its top (1).
struct PlotAxes {
  QRectF frame;
  double xLow = 0, xHigh = 0;
  double yLow = 0, yHigh = 0;

  qreal X(double m) const {
    return frame.left() + (std::log10(m) - std::log10(xLow)) /
                              (std::log10(xHigh) - std::log10(xLow)) * frame.width();
  }
  qreal Y(double d) const { return frame.bottom() - (d - yLow) / (yHigh - yLow) * frame.height(); }
  qreal YShare(double share) const { return frame.bottom() - share * frame.height(); }
};

// The axes over `frame` for the plot's pairs (at least one): the radii with a quarter of a
// radius to spare at both ends, d over every finite quartile, 95 % interval end and the Parasnis
// density, at least 0.1 wide and with 8 % to spare at either side.
PlotAxes AxesFor(const SweepPlot& plot, const QRectF& frame) {
  PlotAxes axes;
  axes.frame = frame;
  axes.xLow = plot.pairs.front().innerM / 1.25;
  axes.xHigh = plot.pairs.back().innerM * 1.25;
  double yLow = INFINITY, yHigh = -INFINITY;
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
      const double half = p.weightedMedianSe ? kInterval95 * *p.weightedMedianSe : 0;
      cover(*p.weightedMedian - half);
      cover(*p.weightedMedian + half);
    }
  }
  if (plot.parasnis) cover(plot.parasnis->slope);
  // Nothing to cover: the densities of common rock.
  if (!(yLow <= yHigh)) {
    yLow = 2;
    yHigh = 3;
  }
  if (yHigh - yLow < 0.1) {
    yLow -= 0.05;
    yHigh += 0.05;
  }
  const double pad = (yHigh - yLow) * 0.08;
  axes.yLow = yLow - pad;
  axes.yHigh = yHigh + pad;
  return axes;
}

struct PlotTicks {
  double yStep = 0;
  std::vector<double> y;
  std::vector<double> x;
};

PlotTicks TicksFor(const PlotAxes& axes) {
  PlotTicks ticks;
  ticks.yStep = LinearStep(axes.yHigh - axes.yLow);
  for (double t = std::ceil(axes.yLow / ticks.yStep) * ticks.yStep; t <= axes.yHigh;
       t += ticks.yStep) {
    ticks.y.push_back(t);
  }
  ticks.x = LogTicks(axes.xLow, axes.xHigh);
  return ticks;
}

// Sets the font to a 45th of the height of `area` (at least 10 pixels), so that the text scales
// with the picture, and returns its metrics, which place every text.
QFontMetricsF SetPlotFont(QPainter& painter, const QRectF& area) {
  QFont font = painter.font();
  font.setPixelSize(std::max(10, static_cast<int>(area.height() / 45)));
  painter.setFont(font);
  return QFontMetricsF(font);
}

void DrawTitle(QPainter& painter, const QRectF& area, qreal line, const std::string& surveyName) {
  painter.setPen(Qt::black);
  painter.drawText(QRectF(area.left(), area.top() + 0.5 * line, area.width(), 1.5 * line),
                   Qt::AlignCenter,
                   QStringLiteral("Reduction density against the inner radius: %1")
                       .arg(QString::fromStdString(surveyName)));
}

void DrawGrid(QPainter& painter, const PlotAxes& axes, const PlotTicks& ticks) {
  const QRectF& frame = axes.frame;
  painter.setPen(QPen(QColor(225, 225, 225), 0));
  for (const double t : ticks.y) {
    painter.drawLine(QPointF(frame.left(), axes.Y(t)), QPointF(frame.right(), axes.Y(t)));
  }
  for (const double t : ticks.x) {
    painter.drawLine(QPointF(axes.X(t), frame.top()), QPointF(axes.X(t), frame.bottom()));
  }
}

// The quartiles of the trusted points as a band, their median as a line with dots.
void DrawQuartiles(QPainter& painter, const PlotAxes& axes, qreal line,
                   const std::vector<SweepPlotPair>& pairs) {
  QPolygonF band, median;
  for (const SweepPlotPair& p : pairs) {
    if (p.quartiles) band << QPointF(axes.X(p.innerM), axes.Y(p.quartiles->upper));
  }
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    if (it->quartiles) band << QPointF(axes.X(it->innerM), axes.Y(it->quartiles->lower));
  }
  for (const SweepPlotPair& p : pairs) {
    if (p.quartiles) median << QPointF(axes.X(p.innerM), axes.Y(p.quartiles->median));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(kBand.red(), kBand.green(), kBand.blue(), 150));
  painter.drawPolygon(band);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kMedian, line / 6));
  painter.drawPolyline(median);
  for (const QPointF& q : median) painter.drawEllipse(q, line / 4, line / 4);
}

void DrawParasnisLine(QPainter& painter, const PlotAxes& axes, qreal line,
                      const ParasnisFit& parasnis) {
  painter.setPen(QPen(kParasnis, line / 8, Qt::DashLine));
  const qreal y = axes.Y(parasnis.slope);
  painter.drawLine(QPointF(axes.frame.left(), y), QPointF(axes.frame.right(), y));
}

// The share of points that passed their minimum, on the right axis: a dotted line with squares.
void DrawPassedShares(QPainter& painter, const PlotAxes& axes, qreal line,
                      const std::vector<SweepPlotPair>& pairs) {
  QPolygonF passed;
  for (const SweepPlotPair& p : pairs) {
    passed << QPointF(axes.X(p.innerM), axes.YShare(p.passedShare));
  }
  painter.setPen(QPen(kPassed, line / 10, Qt::DotLine));
  painter.drawPolyline(passed);
  for (const QPointF& q : passed) {
    painter.drawRect(QRectF(q.x() - line / 5, q.y() - line / 5, line / 2.5, line / 2.5));
  }
}

// The weighted median as a diamond, a little right of its radius so that it does not hide the
// median, with its 95 % interval as a bar with ends.
void DrawWeightedMedians(QPainter& painter, const PlotAxes& axes, qreal line,
                         const std::vector<SweepPlotPair>& pairs) {
  painter.setPen(QPen(kWeighted, line / 8));
  painter.setBrush(kWeighted);
  for (const SweepPlotPair& p : pairs) {
    if (!p.weightedMedian) continue;
    const qreal x = axes.X(p.innerM) + line / 3;
    if (p.weightedMedianSe) {
      const qreal low = axes.Y(*p.weightedMedian - kInterval95 * *p.weightedMedianSe);
      const qreal high = axes.Y(*p.weightedMedian + kInterval95 * *p.weightedMedianSe);
      painter.drawLine(QPointF(x, low), QPointF(x, high));
      painter.drawLine(QPointF(x - line / 4, low), QPointF(x + line / 4, low));
      painter.drawLine(QPointF(x - line / 4, high), QPointF(x + line / 4, high));
    }
    QPolygonF diamond;
    const qreal r = line / 3;
    const qreal y = axes.Y(*p.weightedMedian);
    diamond << QPointF(x, y - r) << QPointF(x + r, y) << QPointF(x, y + r) << QPointF(x - r, y);
    painter.drawPolygon(diamond);
  }
  painter.setBrush(Qt::NoBrush);
}

void DrawSuggestedPair(QPainter& painter, const PlotAxes& axes, qreal line,
                       const std::vector<SweepPlotPair>& pairs) {
  const QRectF& frame = axes.frame;
  for (const SweepPlotPair& p : pairs) {
    if (!p.suggested) continue;
    painter.setPen(QPen(Qt::black, line / 10, Qt::DashDotLine));
    painter.drawLine(QPointF(axes.X(p.innerM), frame.top()),
                     QPointF(axes.X(p.innerM), frame.bottom()));
    painter.drawText(
        QPointF(axes.X(p.innerM) + line / 4, frame.top() + line),
        QStringLiteral("suggested %1/%2 m").arg(Number(p.innerM, 0), Number(p.outerM, 0)));
  }
}

// The frame with the labels of its ticks: d on the left, the passed share on the right, the
// inner radius below.
void DrawFrameAndTickLabels(QPainter& painter, const PlotAxes& axes, const PlotTicks& ticks,
                            qreal line) {
  const QRectF& frame = axes.frame;
  painter.setPen(QPen(Qt::black, 0));
  painter.drawRect(frame);
  for (const double t : ticks.y) {
    painter.drawText(QRectF(frame.left() - 4.8 * line, axes.Y(t) - line / 2, 4.5 * line, line),
                     Qt::AlignRight | Qt::AlignVCenter, Number(t, ticks.yStep < 0.1 ? 2 : 1));
  }
  for (const double t : ticks.x) {
    painter.drawText(QRectF(axes.X(t) - 3 * line, frame.bottom() + line / 4, 6 * line, line),
                     Qt::AlignCenter, QString::number(t, 'g', 6));
  }
  for (int percent = 0; percent <= 100; percent += 25) {
    painter.drawText(
        QRectF(frame.right() + line / 3, axes.YShare(percent / 100.0) - line / 2, 4 * line, line),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1 %").arg(percent));
  }
}

// The title of the radius axis, which names the ratio of the outer radius to the inner when all
// pairs share one.
QString RadiusAxisTitle(const std::vector<SweepPlotPair>& pairs) {
  const double ratio = pairs.front().outerM / pairs.front().innerM;
  bool oneRatio = true;
  for (const SweepPlotPair& p : pairs) {
    oneRatio = oneRatio && std::fabs(p.outerM / p.innerM - ratio) < 1e-9 * ratio;
  }
  return oneRatio ? QStringLiteral("inner radius [m], logarithmic (outer radius %1 x inner)")
                        .arg(QString::number(ratio, 'g', 6))
                  : QStringLiteral("inner radius [m], logarithmic");
}

// `text` turned by `degrees` about the point (x, the frame's middle), centred on it.
void DrawTurnedTitle(QPainter& painter, const QRectF& frame, qreal x, qreal degrees, qreal line,
                     const QString& text) {
  painter.save();
  painter.translate(x, frame.center().y());
  painter.rotate(degrees);
  painter.drawText(QRectF(-frame.height() / 2, -line / 2, frame.height(), line), Qt::AlignCenter,
                   text);
  painter.restore();
}

void DrawAxisTitles(QPainter& painter, const QRectF& area, const QRectF& frame, qreal line,
                    const std::vector<SweepPlotPair>& pairs) {
  painter.drawText(QRectF(frame.left(), frame.bottom() + 1.5 * line, frame.width(), line),
                   Qt::AlignCenter, RadiusAxisTitle(pairs));
  DrawTurnedTitle(painter, frame, area.left() + 1.2 * line, -90, line, QStringLiteral("d [g/cm³]"));
  DrawTurnedTitle(painter, frame, area.right() - 1.2 * line, 90, line,
                  QStringLiteral("points that passed their minimum [%]"));
}

// The legend below the radius axis's title, its entries wrapped onto further lines where the
// picture is too narrow for them.
void DrawLegend(QPainter& painter, const QRectF& area, const QRectF& frame,
                const QFontMetricsF& metrics, const std::optional<ParasnisFit>& parasnis) {
  struct Entry {
    QColor colour;
    QString text;
  };
  std::vector<Entry> entries = {{kMedian, QStringLiteral("median d, trusted points")},
                                {kBand, QStringLiteral("quartiles")},
                                {kWeighted, QStringLiteral("weighted median, 95 % interval")},
                                {kPassed, QStringLiteral("passed (right axis)")}};
  if (parasnis) {
    entries.push_back(
        {kParasnis, QStringLiteral("Parasnis, whole survey: %1").arg(Number(parasnis->slope, 3))});
  }
  const qreal line = metrics.height();
  qreal x = frame.left();
  qreal y = frame.bottom() + 3 * line;
  for (const Entry& e : entries) {
    const qreal width = metrics.horizontalAdvance(e.text);
    if (x > frame.left() && x + 1.3 * line + width > area.right() - line) {
      x = frame.left();
      y += 1.2 * line;
    }
    painter.fillRect(QRectF(x, y - line / 4, line, line / 2), e.colour);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(x + 1.3 * line, y + line / 3), e.text);
    x += 2 * line + width;
  }
}

}  // namespace

void DrawSweepPlot(QPainter& painter, const QRectF& area, const SweepPlot& plot) {
  painter.save();
  painter.fillRect(area, Qt::white);
  const QFontMetricsF metrics = SetPlotFont(painter, area);
  const qreal line = metrics.height();
  DrawTitle(painter, area, line, plot.surveyName);
  if (!plot.pairs.empty()) {
    const PlotAxes axes = AxesFor(plot, area.adjusted(5 * line, 3 * line, -5 * line, -5.5 * line));
    const PlotTicks ticks = TicksFor(axes);
    DrawGrid(painter, axes, ticks);
    // The curves stay inside the frame, whatever a value outside the axes' range.
    painter.setClipRect(axes.frame);
    DrawQuartiles(painter, axes, line, plot.pairs);
    if (plot.parasnis) DrawParasnisLine(painter, axes, line, *plot.parasnis);
    DrawPassedShares(painter, axes, line, plot.pairs);
    DrawWeightedMedians(painter, axes, line, plot.pairs);
    DrawSuggestedPair(painter, axes, line, plot.pairs);
    painter.setClipping(false);
    DrawFrameAndTickLabels(painter, axes, ticks, line);
    DrawAxisTitles(painter, area, axes.frame, line, plot.pairs);
    DrawLegend(painter, area, axes.frame, metrics, plot.parasnis);
  }
  painter.restore();
}

std::string SaveSweepPlot(const std::string& path, const SweepPlot& plot, const QSize& size) {
  return SavePictureFile(
             QString::fromStdString(path), size, QString::fromStdString(plot.surveyName),
             [&](QPainter& painter, const QRectF& area) { DrawSweepPlot(painter, area, plot); })
      .toStdString();
}
