#pragma once

#include "crs/crs.h"
#include "view/map_transform.h"

class QPainter;

// Over the map of a known CRS: the graticule of latitude and longitude (crs/graticule.h) for the
// part shown, thin lines with their degrees along the frame's top and right edges, and the CRS's
// name in the frame's bottom right corner. `f` is the picture's font size in pixels. The painter is
// clipped to the frame by the caller.
void DrawGraticule(QPainter& painter, const MapTransform& transform, const Crs& crs, double f);
