#pragma once

#include <QPainter>
#include <QRectF>
#include <QSize>
#include <optional>
#include <string>
#include <vector>

#include "results/parasnis.h"
#include "results/result_statistics.h"

// The picture of a radius sweep: d against the inner radius on a logarithmic axis, the median of
// the trusted points with their quartiles as a band, the weighted median with its 95 % interval
// (1.96 standard errors), the Parasnis density of the whole survey as a line, and the share of
// points that passed their minimum on a second axis; the suggested pair marked, the survey's name
// in the title.

struct SweepPlotPair {
  double innerM = 0;
  double outerM = 0;
  std::optional<Quartiles> quartiles;  // of the trusted points; none when none passed
  std::optional<double> weightedMedian;
  std::optional<double> weightedMedianSe;
  double passedShare = 0;  // 0 to 1
  bool suggested = false;
};

struct SweepPlot {
  std::string surveyName;
  std::vector<SweepPlotPair> pairs;  // ascending inner radius
  std::optional<ParasnisFit> parasnis;
};

// Draws the plot into `area` of any paint device.
void DrawSweepPlot(QPainter& painter, const QRectF& area, const SweepPlot& plot);

// Writes the plot, `size` pixels large, to `path`: SVG for a name ending in ".svg", otherwise the
// raster format of the name's suffix (PNG for ".png"). Returns the reason it could not be written,
// or an empty text.
std::string SaveSweepPlot(const std::string& path, const SweepPlot& plot,
                          const QSize& size = QSize(900, 600));
