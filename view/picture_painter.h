#pragma once

#include <QRectF>

#include "view/result_picture.h"

class QPainter;

// Paints the whole picture into `area` of any QPainter (a widget's, an image's or an SVG
// generator's): the title, the map of the points showing `dataWindow` with its axes, scale bar and
// colour bar, and beside it the histogram of d of the passed points with the summary.
void DrawResultPicture(QPainter& painter, const QRectF& area, const ResultPicture& picture,
                       const QRectF& dataWindow);
