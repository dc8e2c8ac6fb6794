#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The projected CRS that the import chooses for a survey given in longitude and latitude
// ("--crs-to utm" and "--crs-to tmerc"), and whether one plane can hold the survey.
//
// The density run measures its disks and rings in the plane, so a map's scale error is an error of
// their radii. A transverse Mercator's scale factor grows with the distance from its central
// meridian, k ≈ k0 (1 + (Δλ cos φ)² / 2): the survey's stations farthest from it decide.

inline constexpr char kTmercCrsTo[] = "tmerc";

// The largest scale error |k − 1| accepted in a UTM zone: what UTM keeps within its own zones
// (k0 = 0.9996 on the central meridian, about 1.00098 at a zone's edge on the equator). A survey
// inside its zone always passes; one reaching beyond it passes while its stations stay within the
// error the zone has at its own edge (farther at higher latitudes).
inline constexpr double kUtmScaleErrorLimit = 0.001;
// The largest scale error accepted on the survey's own central meridian (k0 = 1): 1 part in 50, a
// disk of 20 km standing for 19.6 km of ground at the survey's edge. About 23° of longitude on the
// equator, 26° at 30° of latitude.
inline constexpr double kTmercScaleErrorLimit = 0.02;

// The smallest arc of the circle that holds every longitude, in degrees: from `westDeg` eastwards
// to `eastDeg` (both in -180…180, so `eastDeg` < `westDeg` across the antimeridian).
struct LongitudeSpan {
  double westDeg = 0;
  double eastDeg = 0;
  double widthDeg = 0;
  // The middle of the arc, in -180…180.
  double MiddleDeg() const;
};

// The span of `longitudesDeg` (any range of degrees); all zero when there are none.
LongitudeSpan SpanOfLongitudes(const std::vector<double>& longitudesDeg);

// The station of the largest scale error |k − 1| of a projected CRS, and that error (infinity
// where the projection cannot hold a station, 90° or more from a transverse Mercator's meridian).
struct ScaleError {
  double error = 0;
  std::size_t station = 0;  // the index into the longitudes and latitudes
};

// The largest scale error of the projected CRS `crs` (a definition PROJ reads: an EPSG code, WKT)
// over the stations, by PROJ's scale factors at the stations farthest from and nearest to the
// central meridian `centralMeridianDeg`. Throws CrsError.
ScaleError LargestScaleError(std::string_view crs, double centralMeridianDeg,
                             const std::vector<double>& longitudesDeg,
                             const std::vector<double>& latitudesDeg);

// A transverse Mercator on WGS 84 with scale 1 on its central meridian, built through PROJ with a
// name a GIS shows: "Transverse Mercator 22°E 26°S, WGS 84". `wkt` is its WKT2:2019.
struct NamedTmerc {
  std::string name;
  std::string wkt;
};
NamedTmerc MakeNamedTmerc(int centralMeridianDeg, int originLatitudeDeg);

// What "--crs-to utm" or "--crs-to tmerc" chose for a survey.
struct SurveyCrs {
  std::string definition;  // the CRS for PROJ: "EPSG:32734", or the tmerc's WKT
  std::string utm;         // "EPSG:326zz" or "EPSG:327zz" for utm, empty for tmerc
  std::string note;        // for tmerc: its name, where it lies and its largest scale error
  double centreLon = 0, centreLat = 0;  // where utm chose its zone, where tmerc lies unrounded
};

// The CRS of `how` ("utm" or "tmerc") for the stations at `longitudesDeg` and `latitudesDeg`
// (at least one), which stand on the table's `lines`. utm: the WGS 84 zone of the circular mean of
// the longitudes and the middle of the latitudes. tmerc: a transverse Mercator on the middle of
// the longitudes' span and of the latitudes, both rounded to whole degrees. Throws
// ImportUsageError with the survey's span, its largest scale error in that CRS and the limit,
// and what to use instead, when the error exceeds kUtmScaleErrorLimit or kTmercScaleErrorLimit;
// CrsError when PROJ fails.
SurveyCrs ChooseSurveyCrs(std::string_view how, const std::vector<double>& longitudesDeg,
                          const std::vector<double>& latitudesDeg,
                          const std::vector<std::size_t>& lines);
