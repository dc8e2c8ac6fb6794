#pragma once

#include <optional>
#include <vector>

#include "crs/graticule.h"

// The station spacing of a survey: the median, over its distinct stations, of the distance from a
// station to the nearest other one. Stations at the same x and y count once. Nothing for fewer
// than two distinct stations.
std::optional<double> StationSpacing(const std::vector<MapPoint>& stations);
