#pragma once

#include <array>

// The six values of one usable point line, in the order of the line's quantities.
struct PointRecord {
  double x = 0;
  double y = 0;
  double point = 0;
  double nte = 0;
  double faa = 0;
  double pom = 0;
};

// The field position (0 for column A up to 25 for column Z, -1 for none) of
// x, y, point, nte, faa and pom, in this order.
using Columns = std::array<int, 6>;

// One row of a point's coordinate window as the point table returns it.
struct NeighbourRow {
  double x = 0;
  double y = 0;
  double nte = 0;
  double faa = 0;
  double pom = 0;
};
