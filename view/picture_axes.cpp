/*
 * Derives the ticks and the scale bar from the view, so they have to be prepared again when the
 * window or the zoom changes. The transform gives the visible range, the font size how many ticks
 * fit.
 */
#include "view/picture_axes.h"

#include <algorithm>

#include "view/picture_text.h"

namespace {

// A length of the scale bar, a step of NiceStep: whole kilometres from 1 km up, and one digit in
// scientific notation for a survey a billion kilometres across.
std::string DistanceText(double metres) {
  if (metres >= 1000 * kScientificFrom) return ScientificText(metres / 1000, 0) + " km";
  if (metres >= 1000) return FixedText(metres / 1000, 0) + " km";
  return FixedText(metres, metres >= 1 ? 0 : 2) + " m";
}

}  // namespace

PictureAxes PreparePictureAxes(const ResultPicture& picture, const PictureLayout& layout,
                               const MapTransform& transform) {
  const double f = layout.fontPixels;
  const QRectF frame = transform.Frame();
  const QRectF data = transform.VisibleData();
  PictureAxes axes;
  // A frame 540 pixels wide at font size 12 asks for 540 / 108 = 5 ticks.
  axes.mapX = MakeAxisTicks(data.left(), data.right(),
                            std::max(2, static_cast<int>(frame.width() / (9 * f))), 0);
  // top() is the least y in VisibleData's rectangle, so this range also runs from low to high.
  axes.mapY = MakeAxisTicks(data.top(), data.bottom(),
                            std::max(2, static_cast<int>(frame.height() / (4 * f))), 0);
  const Histogram& h = picture.histogram;
  if (!h.counts.empty()) {
    axes.histogramX =
        MakeAxisTicks(h.range.low, h.range.high,
                      std::max(2, static_cast<int>(layout.histogram.width() / (6 * f))), 1);
  }
  const double metresAcross = frame.width() / transform.PixelsPerMetre();
  axes.scaleBarMetres = NiceStep(metresAcross / 5);
  // A step that came out at 0.4 of the width is halved to 0.2.
  if (axes.scaleBarMetres * transform.PixelsPerMetre() > frame.width() / 3) {
    axes.scaleBarMetres /= 2;
  }
  axes.scaleBarLabel = DistanceText(axes.scaleBarMetres);
  return axes;
}
