/*
 * Chooses the projected CRS for stations given in longitude and latitude, and throws when the map
 * scale at some station is too far from 1. ChooseSurveyCrs takes the span of the longitudes, gets
 * a UTM zone or a custom transverse Mercator as candidate, has LargestScaleError measure it
 * through PROJ and compares the result with the limit. The longitudes, latitudes and lines are
 * parallel vectors: one index means one station in all of them, which is how an error leads back
 * to a line of the table. No state outlives a call, and each function that talks to PROJ opens its
 * own context.
 */
#include "import/survey_projection.h"

#include <proj.h>
#include <proj_experimental.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "crs/crs.h"
#include "crs/proj_handles.h"
#include "import/coordinate_transform.h"
#include "import/station_import.h"

namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;

// `deg` in -180…180.
double Wrapped180(double deg) {
  // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough: 190
  // becomes -170 and -190 becomes 170. Both 180 and -180 stay as they are.
  double wrapped = std::fmod(deg, 360.0);
  if (wrapped > 180) wrapped -= 360;
  if (wrapped < -180) wrapped += 360;
  return wrapped;
}

std::string ContextProblem(PJ_CONTEXT* context) {
  return ProjContextProblem(context, "unknown reason");
}

// "2.6%", "0.1%", "32%"; what a reader compares with a limit.
std::string PercentText(double error) {
  // LargestScaleError reports infinity where the projection cannot hold a station.
  if (!std::isfinite(error)) return "unbounded";
  const double percent = 100 * error;
  char text[32];
  if (percent < 0.001) {
    std::snprintf(text, sizeof text, "below 0.001%%");
  } else {
    // From 10 up, %.2g could switch to an exponent (123 as 1.2e+02), so whole percents are
    // printed; below that, two significant digits turn 0.026 into "2.6%".
    std::snprintf(text, sizeof text, percent >= 10 ? "%.0f%%" : "%.2g%%", percent);
  }
  return text;
}

// "11.91°E", "17.33°S".
std::string DegreesText(double deg, char positive, char negative) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f°%c", std::abs(deg), deg < 0 ? negative : positive);
  return text;
}

// Across the antimeridian the first longitude is the greater one: 170.00°E to 170.00°W with a
// width of 20.00°.
std::string SpanText(const LongitudeSpan& span) {
  char width[32];
  std::snprintf(width, sizeof width, "%.2f°", span.widthDeg);
  return std::string("the survey spans ") + width + " of longitude (" +
         DegreesText(span.westDeg, 'E', 'W') + " to " + DegreesText(span.eastDeg, 'E', 'W') + ")";
}

std::string StationText(const ScaleError& worst, const std::vector<double>& longitudesDeg,
                        const std::vector<double>& latitudesDeg,
                        const std::vector<std::size_t>& lines) {
  return "line " + std::to_string(lines[worst.station]) + ", " +
         DegreesText(longitudesDeg[worst.station], 'E', 'W') + " " +
         DegreesText(latitudesDeg[worst.station], 'N', 'S');
}

// "35S" for "EPSG:32735".
std::string UtmZoneText(const std::string& code) {
  // Reads the last five characters, so the code must have at least five. 32735 splits into 327 for
  // the south and zone 35.
  const int number = std::atoi(code.c_str() + code.size() - 5);
  return std::to_string(number % 100) + (number / 100 == 327 ? "S" : "N");
}

constexpr char kTooWideAdvice[] =
    "split the survey into parts, or give a projection of its shape as a PROJ string (a Lambert "
    "conformal conic, +proj=lcc, suits one wider east-west than north-south)";

// A candidate with its measured error. SurveyTmerc applies no limit; its callers compare `worst`
// with kTmercScaleErrorLimit.
struct TmercChoice {
  NamedTmerc crs;
  ScaleError worst;
};

// Needs at least one station, because the iterators of minmax_element are dereferenced. Latitudes
// from -34.5 to -17.3 have their middle at -25.9 and give the origin -26.
TmercChoice SurveyTmerc(const LongitudeSpan& span, const std::vector<double>& longitudesDeg,
                        const std::vector<double>& latitudesDeg) {
  const auto [south, north] = std::minmax_element(latitudesDeg.begin(), latitudesDeg.end());
  // Whole degrees keep the name short and the same for surveys of one region; half a degree off
  // the middle adds little to the error at the edges, which is measured on the rounded meridian.
  long meridian = std::lround(span.MiddleDeg());
  // Both values are the same meridian; keeping one of them gives it a single name, 180°E.
  if (meridian == -180) meridian = 180;
  const long origin = std::lround((*south + *north) / 2);
  TmercChoice choice{MakeNamedTmerc(static_cast<int>(meridian), static_cast<int>(origin)), {}};
  choice.worst =
      LargestScaleError(choice.crs.wkt, static_cast<double>(meridian), longitudesDeg, latitudesDeg);
  return choice;
}

}  // namespace

// Goes half the width east from the western end, because the mean of the ends fails across the
// antimeridian: 170 to -170 is 20 wide and gives 180, not 0.
double LongitudeSpan::MiddleDeg() const { return Wrapped180(westDeg + widthDeg / 2); }

// For 170, 175 and -170 the sorted order is -170, 170, 175. The gap round the back is 15, the one
// from -170 to 170 is 340, so the arc runs from 170 to -170 and is 20 wide. A single station has a
// gap of 360 and a width of 0.
LongitudeSpan SpanOfLongitudes(const std::vector<double>& longitudesDeg) {
  if (longitudesDeg.empty()) return {};
  std::vector<double> sorted;
  sorted.reserve(longitudesDeg.size());
  for (const double lon : longitudesDeg) sorted.push_back(Wrapped180(lon));
  std::sort(sorted.begin(), sorted.end());
  // The survey is the circle less its widest gap between neighbouring longitudes; the gap across
  // the antimeridian, from the last back round to the first, is one of them.
  double widestGap = sorted.front() + 360 - sorted.back();
  // The arc ends in the east at the longitude just before the widest gap; until a wider gap is
  // found, that is the last one.
  std::size_t east = sorted.size() - 1;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i] - sorted[i - 1] > widestGap) {
      widestGap = sorted[i] - sorted[i - 1];
      east = i - 1;
    }
  }
  // The western end follows the gap. The modulo brings it back to the first longitude when the
  // widest gap is the one across the antimeridian.
  const std::size_t west = (east + 1) % sorted.size();
  return {sorted[west], sorted[east], 360 - widestGap};
}

ScaleError LargestScaleError(std::string_view crs, double centralMeridianDeg,
                             const std::vector<double>& longitudesDeg,
                             const std::vector<double>& latitudesDeg) {
  if (longitudesDeg.empty()) return {};
  // On the sphere a transverse Mercator's scale is k0 / sqrt(1 − B²), B = cos φ sin Δλ, so the
  // stations of the largest and smallest B have the largest and smallest scale; PROJ gives their
  // scale on the ellipsoid. Beyond 90° from the meridian the projection folds back.
  std::size_t far = 0, near = 0;
  double farKey = -1, nearKey = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < longitudesDeg.size(); ++i) {
    // Wrapping the difference keeps neighbours across the antimeridian close: 179 against -179 is
    // 2 degrees, not 358.
    const double offset = std::abs(Wrapped180(longitudesDeg[i] - centralMeridianDeg));
    // Within 90° the key is at most 1; from 90° on it is 91 or more, so such a station always
    // ranks as the farthest and the test after the loop recognises it.
    const double key = offset >= 90
                           ? 1 + offset
                           : std::cos(latitudesDeg[i] * kRadPerDeg) * std::sin(offset * kRadPerDeg);
    if (key > farKey) farKey = key, far = i;
    if (key < nearKey) nearKey = key, near = i;
  }
  if (farKey > 1) return {std::numeric_limits<double>::infinity(), far};

  // Declared before the PROJ object so that it is destroyed after it.
  const ContextPtr context = StartQuietProjContext<CrsError>();
  const PjPtr projected(proj_create(context.get(), CrsDefinition(crs).c_str()));
  if (!projected) {
    throw CrsError("'" + std::string(crs) + "' is not a CRS that PROJ knows (" +
                   ContextProblem(context.get()) + ")");
  }
  const auto scale = [&](std::size_t i) {
    // Clears the error state so that a failure at one station does not count against the next.
    proj_errno_reset(projected.get());
    const PJ_FACTORS factors =
        proj_factors(projected.get(),
                     proj_coord(longitudesDeg[i] * kRadPerDeg, latitudesDeg[i] * kRadPerDeg, 0, 0));
    // Where PROJ gives no factor (a pole), no scale can be vouched for.
    const double k = factors.meridional_scale;
    // A transverse Mercator is conformal, so the meridional scale holds in every direction.
    // Infinity for a failed factor makes the error infinite too, which no limit accepts.
    return proj_errno(projected.get()) != 0 || !std::isfinite(k) || k <= 0
               ? std::numeric_limits<double>::infinity()
               : k;
  };
  // Both extremes are needed because UTM's scale starts below 1: with stations at k = 0.9996 and k
  // = 1.0002 the nearer one has the larger error, 0.0004 against 0.0002.
  const double farError = std::abs(scale(far) - 1);
  const double nearError = std::abs(scale(near) - 1);
  return farError >= nearError ? ScaleError{farError, far} : ScaleError{nearError, near};
}

NamedTmerc MakeNamedTmerc(int centralMeridianDeg, int originLatitudeDeg) {
  const ContextPtr context = StartQuietProjContext<CrsError>();
  PJ_CONTEXT* const c = context.get();
  char name[96];
  std::snprintf(name, sizeof name, "Transverse Mercator %d°%c %d°%c, WGS 84",
                std::abs(centralMeridianDeg), centralMeridianDeg < 0 ? 'W' : 'E',
                std::abs(originLatitudeDeg), originLatitudeDeg < 0 ? 'S' : 'N');
  // The base CRS comes from PROJ's database, so that it carries EPSG's name "WGS 84" and code.
  const PjPtr base(proj_create(c, "EPSG:4326"));
  // This PROJ function takes the latitude before the longitude. Without a false easting, eastings
  // are negative west of the central meridian.
  const PjPtr conversion(proj_create_conversion_transverse_mercator(
      c, originLatitudeDeg, centralMeridianDeg, 1.0, 0, 0, "degree", kRadPerDeg, "metre", 1.0));
  const PjPtr axes(proj_create_cartesian_2D_cs(c, PJ_CART2D_EASTING_NORTHING, "metre", 1.0));
  if (!base || !conversion || !axes) {
    throw CrsError(std::string("PROJ cannot make the ") + name + " (" + ContextProblem(c) + ")");
  }
  const PjPtr crs(proj_create_projected_crs(c, name, base.get(), conversion.get(), axes.get()));
  const char* const options[] = {"MULTILINE=NO", nullptr};
  // The text belongs to the `crs` object, so it has to be copied into the result before that
  // object is destroyed.
  const char* const wkt = crs ? proj_as_wkt(c, crs.get(), PJ_WKT2_2019, options) : nullptr;
  if (wkt == nullptr) {
    throw CrsError(std::string("PROJ cannot make the ") + name + " (" + ContextProblem(c) + ")");
  }
  return {name, wkt};
}

// Any `how` other than kTmercCrsTo takes the UTM path. An empty survey is not allowed, since the
// extreme latitudes are dereferenced.
SurveyCrs ChooseSurveyCrs(std::string_view how, const std::vector<double>& longitudesDeg,
                          const std::vector<double>& latitudesDeg,
                          const std::vector<std::size_t>& lines) {
  const LongitudeSpan span = SpanOfLongitudes(longitudesDeg);
  SurveyCrs chosen;
  const auto [south, north] = std::minmax_element(latitudesDeg.begin(), latitudesDeg.end());
  chosen.centreLat = (*south + *north) / 2;
  if (how == kTmercCrsTo) {
    const TmercChoice tmerc = SurveyTmerc(span, longitudesDeg, latitudesDeg);
    // Written as a negated comparison so that a NaN error is refused as well.
    if (!(tmerc.worst.error <= kTmercScaleErrorLimit)) {
      throw ImportUsageError(
          "--crs-to tmerc: " + SpanText(span) + "; even on its own central " + "meridian, in the " +
          tmerc.crs.name + ", its scale error reaches " + PercentText(tmerc.worst.error) + " (" +
          StationText(tmerc.worst, longitudesDeg, latitudesDeg, lines) + "), more than the " +
          PercentText(kTmercScaleErrorLimit) + " accepted; " + kTooWideAdvice);
    }
    // `utm` stays empty on this path, and the centre keeps its unrounded longitude although the
    // CRS uses the rounded one.
    chosen.definition = tmerc.crs.wkt;
    chosen.centreLon = span.MiddleDeg();
    chosen.note = tmerc.crs.name +
                  ", on the survey's own central meridian and middle latitude: " + SpanText(span) +
                  ", and its largest scale error is " + PercentText(tmerc.worst.error) + " (line " +
                  std::to_string(lines[tmerc.worst.station]) + ")";
    return chosen;
  }

  // The mean follows the bulk of the stations, so the zone can differ from the one at the middle
  // of the span.
  chosen.centreLon = CircularMeanLongitude(longitudesDeg);
  chosen.utm = chosen.definition = UtmCrsFor(chosen.centreLon, chosen.centreLat);
  // The last two digits are the zone: EPSG:32734 gives 34, and -183 + 6 × 34 puts its central
  // meridian at 21°E.
  const int zone = std::atoi(chosen.utm.c_str() + chosen.utm.size() - 2);
  const double zoneMeridianDeg = -183.0 + 6.0 * zone;
  const ScaleError worst =
      LargestScaleError(chosen.utm, zoneMeridianDeg, longitudesDeg, latitudesDeg);
  if (worst.error <= kUtmScaleErrorLimit) return chosen;

  std::string message =
      "--crs-to utm: " + SpanText(span) + "; in UTM zone " + UtmZoneText(chosen.utm) + " (" +
      chosen.utm + "), the zone of its centre, its scale error reaches " +
      PercentText(worst.error) + " (" + StationText(worst, longitudesDeg, latitudesDeg, lines) +
      "), more than the " + PercentText(kUtmScaleErrorLimit) + " that UTM keeps within its zones; ";
  // Tried only to word the advice: the message recommends tmerc only if it passes the same limit
  // that the tmerc path applies.
  const TmercChoice tmerc = SurveyTmerc(span, longitudesDeg, latitudesDeg);
  if (tmerc.worst.error <= kTmercScaleErrorLimit) {
    message += "use --crs-to tmerc, a transverse Mercator on the survey's own central meridian (" +
               tmerc.crs.name + ", largest scale error " + PercentText(tmerc.worst.error) + ")";
  } else {
    message +=
        "the survey is too wide even for a transverse Mercator on its own central "
        "meridian (" +
        PercentText(tmerc.worst.error) + ", more than " + PercentText(kTmercScaleErrorLimit) +
        "): " + kTooWideAdvice;
  }
  throw ImportUsageError(message);
}
