/*
 * Sets up a transformation from degrees to map coordinates, runs it backwards over the rectangle
 * to find the longitudes and latitudes covered, then chooses a step and samples each meridian and
 * parallel forwards. A failure before the step is chosen returns a graticule with step 0 and no
 * lines. DegreeLabel works apart from this, on a single number.
 */
#include "crs/graticule.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "crs/proj_handles.h"

namespace {

// Points along each line: enough for a smooth curve of a meridian across a continent.
constexpr int kPointsPerLine = 64;

// Takes the smallest listed step not below span / lines: a span of 6 degrees with 5 lines wants
// 1.2 and gets 2. Wants above 90 get 90, and a count below 1 is taken as 1.
double RoundStep(double span, int lines) {
  const double wanted = span / std::max(lines, 1);
  const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5,
                          1,     2,     5,     10,   15,   30,   60,  90};
  for (const double step : steps) {
    if (step >= wanted) return step;
  }
  return 90;
}

}  // namespace

Graticule MakeGraticule(const Crs& crs, double minX, double minY, double maxX, double maxY,
                        int lines) {
  Graticule graticule;
  // Written as negated comparisons so that a NaN bound is refused as well.
  if (!(maxX > minX) || !(maxY > minY)) return graticule;
  const ContextPtr context = MakeQuietProjContext();
  if (!context) return graticule;
  const PjPtr map(proj_create(context.get(), crs.Wkt().c_str()));
  if (!map) return graticule;
  const PjPtr geographic(proj_crs_get_geodetic_crs(context.get(), map.get()));
  if (!geographic) return graticule;
  const PjPtr raw(
      proj_create_crs_to_crs_from_pj(context.get(), geographic.get(), map.get(), nullptr, nullptr));
  if (!raw) return graticule;
  // Longitude before latitude, easting before northing, whatever the CRSs declare.
  const PjPtr toMap(proj_normalize_for_visualization(context.get(), raw.get()));
  if (!toMap) return graticule;

  double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
  // Each edge is sampled at 21 points between its corners, as the extreme longitude or latitude
  // can lie there.
  if (proj_trans_bounds(context.get(), toMap.get(), PJ_INV, minX, minY, maxX, maxY, &minLon,
                        &minLat, &maxLon, &maxLat, 21) == 0 ||
      !(maxLon > minLon) || !(maxLat > minLat)) {
    return graticule;
  }
  const double step = RoundStep(std::max(maxLon - minLon, maxLat - minLat), lines);
  graticule.stepDegrees = step;

  const auto addLine = [&](bool meridian, double degrees) {
    GraticuleLine line;
    line.meridian = meridian;
    line.degrees = degrees;
    for (int i = 0; i <= kPointsPerLine; ++i) {
      const double t = static_cast<double>(i) / kPointsPerLine;
      const double lon = meridian ? degrees : minLon + t * (maxLon - minLon);
      const double lat = meridian ? minLat + t * (maxLat - minLat) : degrees;
      // The error stays on the PJ until reset, so one failed point could otherwise make later ones
      // look failed.
      proj_errno_reset(toMap.get());
      const PJ_COORD out = proj_trans(toMap.get(), PJ_FWD, proj_coord(lon, lat, 0, 0));
      if (proj_errno(toMap.get()) != 0 || !std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) {
        continue;
      }
      line.points.push_back({out.xy.x, out.xy.y});
    }
    if (line.points.size() >= 2) graticule.lines.push_back(std::move(line));
  };
  // Starts at the first multiple inside the bounds: from 18.3 with step 2, k is 10 and the line
  // lies at 20. Multiplying k keeps rounding errors from adding up.
  for (double k = std::ceil(minLon / step); k * step <= maxLon; ++k) addLine(true, k * step);
  for (double k = std::ceil(minLat / step); k * step <= maxLat; ++k) addLine(false, k * step);
  return graticule;
}

std::string DegreeLabel(double degrees, bool meridian) {
  // Rounded to what a step of 0.001 degree can show, without trailing zeros.
  const double magnitude = std::round(std::fabs(degrees) * 1000) / 1000;
  char number[32];
  std::snprintf(number, sizeof number, "%.3f", magnitude);
  std::string text = number;
  while (text.back() == '0') text.pop_back();
  // The zeros stop at the point, so 20 goes from "20.000" to "20." and then "20", keeping its own
  // zero.
  if (text.back() == '.') text.pop_back();
  text += "\u00b0";
  // Tests the rounded value, so -0.0004 is labelled as zero without a letter.
  if (magnitude == 0) return text;
  if (meridian) return text + (degrees < 0 ? "W" : "E");
  return text + (degrees < 0 ? "S" : "N");
}
