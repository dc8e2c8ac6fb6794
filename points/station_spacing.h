#pragma once

#include <optional>
#include <vector>

// The station spacing of a survey: the median, over its distinct positions, of the distance from
// each position to the nearest other one, in the unit of the coordinates (metres for a point
// file). Repeated positions count once, as the point table keeps them once, so a station measured
// twice does not make the spacing zero. Nothing with fewer than two distinct positions; positions
// whose x or y is not finite are left out. `x` and `y` are parallel. Takes about n log n: the
// positions are put in a grid of cells about one mean spacing wide and each searches the cells
// around it ring by ring.
std::optional<double> MedianNearestNeighbourDistance(const std::vector<double>& x,
                                                     const std::vector<double>& y);
