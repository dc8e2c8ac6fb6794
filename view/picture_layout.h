#pragma once

#include <QRectF>

// Where the parts of the picture go in `area`: the map with its colour bar on the left, the
// histogram and the summary on the right, the font's size in pixels for all of them.
struct PictureLayout {
  QRectF title;
  QRectF map;  // the frame of the map, on whole pixels; its axes' labels lie outside it
  QRectF colourBar;
  // The colour bar's title, turned upright, in the strip between the map and the bar: at every
  // size it stays clear of the map, the bar with its tick labels and the histogram's labels.
  QRectF colourBarTitle;
  QRectF histogram;  // the frame of the histogram's bars
  QRectF summary;
  double fontPixels = 12;
};
PictureLayout LayOutPicture(const QRectF& area);
