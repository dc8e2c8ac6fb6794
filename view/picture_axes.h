#pragma once

#include <QRectF>
#include <string>
#include <vector>

#include "view/axis_ticks.h"
#include "view/map_transform.h"
#include "view/picture_layout.h"
#include "view/result_picture.h"

// The ticks whose number follows the picture's size and the part of the survey shown: the map's
// axes, its scale bar and the histogram's axis of d. The rest of the picture's numbers are prepared
// once with its data (ResultPicture); together they are all the painter needs.
struct PictureAxes {
  std::vector<AxisTick> mapX;        // over the visible data's x, a tick every 9 font sizes or so
  std::vector<AxisTick> mapY;        // over its y, every 4 font sizes or so
  std::vector<AxisTick> histogramX;  // over the histogram's range, every 6 font sizes or so
  // The scale bar: a step of NiceStep near a fifth of the map's width, at most a third of it, and
  // its text, whole kilometres from 1 km up.
  double scaleBarMetres = 1;
  std::string scaleBarLabel;
};

// `transform`: the map frame of `layout` showing the part of the survey on view.
PictureAxes PreparePictureAxes(const ResultPicture& picture, const PictureLayout& layout,
                               const MapTransform& transform);
