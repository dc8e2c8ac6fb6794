#pragma once

#include <string>
#include <vector>

#include "crs/crs.h"

// The graticule over a map in a known CRS: meridians and parallels at a round step of degrees,
// each a polyline in the map's own coordinates, so that a picture in projected metres says where
// on the Earth it lies. Toolkit-free; the pictures draw it.

struct MapPoint {
  double x = 0;
  double y = 0;
};

struct GraticuleLine {
  bool meridian = false;         // a line of constant longitude; a parallel otherwise
  double degrees = 0;            // its longitude or latitude
  std::vector<MapPoint> points;  // in the CRS's coordinates, in order along the line
};

struct Graticule {
  double stepDegrees = 0;
  std::vector<GraticuleLine> lines;
};

// The graticule over the rectangle [minX, maxX] x [minY, maxY] of `crs`, about `lines` lines
// across its longer side in degrees (the step is 1, 2 or 5 times a power of ten, or 15 or 30
// degrees). Empty when PROJ finds no way between the CRS and its geographic CRS or the rectangle
// is empty.
Graticule MakeGraticule(const Crs& crs, double minX, double minY, double maxX, double maxY,
                        int lines = 5);

// "22°E", "34.5°S", "0°": the label of a meridian or parallel.
std::string DegreeLabel(double degrees, bool meridian);
