/*
 * Wraps PROJ: builds transforms between coordinate systems, moves single points through them, and
 * classifies a CRS from its text. Texts become PROJ objects through MakeCrs, whose failures leave
 * as CrsError, while a point that cannot be transformed is an empty result with a reason. A
 * transform keeps the PROJ context it was made in for as long as it lives. The last two functions
 * are plain arithmetic on degrees and need no PROJ.
 */
#include "import/coordinate_transform.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "crs/crs.h"
#include "crs/proj_handles.h"

namespace {

std::string ContextProblem(PJ_CONTEXT* context) {
  return ProjContextProblem(context, "unknown reason");
}

// The result belongs to `context` and must be released before it.
PjPtr MakeCrs(PJ_CONTEXT* context, std::string_view name) {
  // PROJ would look any other text up as a name, loosely: "wgs" would be WGS 72.
  if (!CrsFormProblem(name).empty()) {
    throw CrsError("'" + std::string(name) + "' is not a CRS: a CRS is " + kCrsForms +
                   "; a name such as 'WGS 84' is not looked up");
  }
  const std::string definition = CrsDefinition(name);
  PjPtr crs(proj_create(context, definition.c_str()));
  if (!crs) {
    throw CrsError("'" + std::string(name) + "' is not a CRS that PROJ knows (" +
                   ContextProblem(context) + ")");
  }
  // proj_create also makes objects that are no CRS, such as an ellipsoid or a coordinate
  // operation.
  if (proj_is_crs(crs.get()) == 0) {
    throw CrsError("'" + std::string(name) + "' is not a coordinate reference system");
  }
  return crs;
}

}  // namespace

struct CoordinateTransform::Handles {
  ContextPtr context;
  PjPtr transform;
};

CoordinateTransform::CoordinateTransform(std::unique_ptr<Handles> handles) noexcept
    : handles_(std::move(handles)) {}
// A moved-from transform has no handles left; Apply must not be called on it.
CoordinateTransform::CoordinateTransform(CoordinateTransform&&) noexcept = default;
CoordinateTransform& CoordinateTransform::operator=(CoordinateTransform&&) noexcept = default;
// The transform goes before its context (members are destroyed in reverse order).
CoordinateTransform::~CoordinateTransform() = default;

CoordinateTransform CoordinateTransform::Between(std::string_view from, std::string_view to) {
  auto handles = std::make_unique<Handles>();
  handles->context = StartQuietProjContext<CrsError>();
  PJ_CONTEXT* const context = handles->context.get();
  // These locals are declared after `handles`, so a throw below releases them before the context
  // they were made in.
  const PjPtr source = MakeCrs(context, from);
  const PjPtr target = MakeCrs(context, to);
  const PjPtr transform(
      proj_create_crs_to_crs_from_pj(context, source.get(), target.get(), nullptr, nullptr));
  if (!transform) {
    throw CrsError("PROJ knows no way from '" + std::string(from) + "' to '" + std::string(to) +
                   "' (" + ContextProblem(context) + ")");
  }
  // EPSG:4326 declares latitude first; the normalised copy takes and gives longitude first. It is
  // a new object, so the plain transform is freed on return.
  handles->transform.reset(proj_normalize_for_visualization(context, transform.get()));
  if (!handles->transform) {
    throw CrsError("PROJ cannot order the axes of '" + std::string(from) + "' and '" +
                   std::string(to) + "' (" + ContextProblem(context) + ")");
  }
  return CoordinateTransform(std::move(handles));
}

CoordinateTransform CoordinateTransform::ToGeographic(std::string_view from) {
  auto handles = std::make_unique<Handles>();
  handles->context = StartQuietProjContext<CrsError>();
  PJ_CONTEXT* const context = handles->context.get();
  const PjPtr source = MakeCrs(context, from);
  // Taking the geographic CRS out of the source itself keeps the datum: EPSG:32734 leads to WGS 84
  // degrees, with no datum shift.
  const PjPtr geographic(proj_crs_get_geodetic_crs(context, source.get()));
  if (!geographic) {
    throw CrsError("'" + std::string(from) + "' has no geographic CRS (" + ContextProblem(context) +
                   ")");
  }
  const PjPtr transform(
      proj_create_crs_to_crs_from_pj(context, source.get(), geographic.get(), nullptr, nullptr));
  if (!transform) {
    throw CrsError("PROJ knows no way from '" + std::string(from) + "' to its latitudes (" +
                   ContextProblem(context) + ")");
  }
  handles->transform.reset(proj_normalize_for_visualization(context, transform.get()));
  if (!handles->transform) {
    throw CrsError("PROJ cannot order the axes of '" + std::string(from) + "' (" +
                   ContextProblem(context) + ")");
  }
  return CoordinateTransform(std::move(handles));
}

std::optional<TransformedPoint> CoordinateTransform::Apply(double a, double b,
                                                           std::string& problem) const {
  PJ* const pj = handles_->transform.get();
  // PROJ's error number stays on the object until it is reset, so an earlier failure would
  // otherwise condemn this point. The call changes that state although the method is const, so two
  // threads must not use one transform at once.
  proj_errno_reset(pj);
  // HUGE_VAL is PROJ's "no time": a time of 0 would be the year 0 to a time-dependent datum
  // operation.
  const PJ_COORD out = proj_trans(pj, PJ_FWD, proj_coord(a, b, 0, HUGE_VAL));
  const int error = proj_errno(pj);
  // A failed point comes back as HUGE_VAL, so the finite check also catches a failure without an
  // error number. `problem` is written on failure only and otherwise keeps its old text.
  if (error != 0 || !std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) {
    const char* const text =
        error != 0 ? proj_context_errno_string(handles_->context.get(), error) : nullptr;
    problem = text != nullptr ? text : "no finite result";
    proj_errno_reset(pj);
    return std::nullopt;
  }
  return TransformedPoint{out.xy.x, out.xy.y};
}

std::string MisfitForMetres(std::string_view name) {
  std::string problem;
  const std::optional<Crs> crs = Crs::FromDefinition(name, problem);
  if (!crs) {
    // As MakeCrs says it.
    const ContextPtr context = StartQuietProjContext<CrsError>();
    // Called for its exception, which tells a malformed text from one PROJ rejects; the throw
    // after it serves a text that MakeCrs accepts but Crs does not.
    MakeCrs(context.get(), name);
    throw CrsError("'" + std::string(name) + "' is not a CRS that PROJ knows (" + problem + ")");
  }
  return crs->MisfitForMetres();
}

CrsKind KindOfCrs(std::string_view name) {
  const ContextPtr context = StartQuietProjContext<CrsError>();
  PjPtr crs = MakeCrs(context.get(), name);
  // A bound CRS is its source CRS with a way to WGS 84; a compound one leads with its horizontal
  // part. Either may wrap the other.
  for (int depth = 0; depth < 4; ++depth) {
    // A compound CRS whose horizontal part is a bound CRS takes two turns: its first part, then
    // that part's source CRS. A wrapper left after four turns, or one that gives nothing inside,
    // falls to kOther below.
    const PJ_TYPE type = proj_get_type(crs.get());
    PjPtr inner;
    if (type == PJ_TYPE_BOUND_CRS) {
      inner.reset(proj_get_source_crs(context.get(), crs.get()));
    } else if (type == PJ_TYPE_COMPOUND_CRS) {
      inner.reset(proj_crs_get_sub_crs(context.get(), crs.get(), 0));
    } else {
      break;
    }
    if (!inner) break;
    crs = std::move(inner);
  }
  switch (proj_get_type(crs.get())) {
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
    case PJ_TYPE_GEOGRAPHIC_CRS:
      return CrsKind::kGeographic;
    case PJ_TYPE_PROJECTED_CRS:
      return CrsKind::kProjected;
    case PJ_TYPE_GEOCENTRIC_CRS:
      return CrsKind::kGeocentric;
    default:
      return CrsKind::kOther;
  }
}

const char* DescribeCrsKind(CrsKind kind) {
  switch (kind) {
    case CrsKind::kGeographic:
      return "a geographic CRS";
    case CrsKind::kProjected:
      return "a projected CRS";
    case CrsKind::kGeocentric:
      return "a geocentric CRS";
    case CrsKind::kOther:
      break;
  }
  return "neither a geographic nor a projected CRS";
}

// The sum of n unit vectors is at most n long, so the threshold below grows with the count; 0 and
// 180 cancel to about 1e-16 and give 0. An empty list gives 0 as well, since 0 <= 0 holds.
double CircularMeanLongitude(const std::vector<double>& longitudesDeg) {
  constexpr double kRadPerDeg = std::numbers::pi / 180.0;
  double sumSin = 0;
  double sumCos = 0;
  for (const double lon : longitudesDeg) {
    sumSin += std::sin(lon * kRadPerDeg);
    sumCos += std::cos(lon * kRadPerDeg);
  }
  // Longitudes spread evenly round the whole circle have no centre.
  if (std::hypot(sumSin, sumCos) <= 1e-9 * static_cast<double>(longitudesDeg.size())) return 0;
  return std::atan2(sumSin, sumCos) / kRadPerDeg;
}

std::string UtmCrsFor(double longitudeDeg, double latitudeDeg) {
  // Kept to 1..60 as a double, so that no longitude, however far out (or not a number), is cast
  // beyond an int's range.
  const double raw = std::floor((longitudeDeg + 180.0) / 6.0) + 1.0;
  // Longitude 22 gives floor(202 / 6) + 1 = 34, and latitude -26 makes that EPSG:32734. Longitude
  // 180 gives 61 and is held to 60; NaN fails the comparison and becomes 1. The equator counts as
  // north.
  const double zone = raw >= 1.0 ? std::min(raw, 60.0) : 1.0;
  const int code = (latitudeDeg < 0 ? 32700 : 32600) + static_cast<int>(zone);
  return "EPSG:" + std::to_string(code);
}
