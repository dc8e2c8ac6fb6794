#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include "view/picture_layout.h"
#include "view/result_picture.h"

class QPainter;

// The colour bar's title: what is coloured, with its unit ("density field [g/cm³]").
QString ColourBarTitle(ColourBy colourBy);

// Where the colour bar's title is drawn, turned upright in its strip
// (PictureLayout::colourBarTitle), centred on the bar as far as the strip allows: the box its
// text takes. `font`, the picture's, is set smaller where the title is longer than the strip.
QRectF ColourBarTitleBox(const PictureLayout& layout, QFont& font, const QString& title);

// Paints the whole picture into `area` of any QPainter (a widget's, an image's or an SVG
// generator's): the title, the map of the points showing `dataWindow` with its axes, scale bar and
// colour bar, and beside it the histogram of d of the passed points with the summary.
void DrawResultPicture(QPainter& painter, const QRectF& area, const ResultPicture& picture,
                       const QRectF& dataWindow);
