#include "crs/crs.h"

#include <proj.h>
#include <proj_experimental.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "crs/proj_handles.h"
#include "files/file_handle.h"

namespace {

std::string ContextProblem(PJ_CONTEXT* context) {
  return ProjContextProblem(context, "not a definition of a CRS");
}

// Must run before CrsDefinition: with its line end, "32734" read from a file would not count as
// all digits, and a leading blank would hide the '+' of a PROJ string.
std::string TrimmedText(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  const auto first = std::find_if_not(text.begin(), text.end(), blank);
  text.erase(text.begin(), first);
  return text;
}

// Why the CRS `pj` cannot hold x and y in metres on a map; empty when it can.
std::string MetresMisfitOf(PJ_CONTEXT* context, const PJ* pj) {
  PjPtr source;
  // A bound CRS is its source CRS with a way to WGS 84 (a PROJ string with +towgs84).
  if (proj_get_type(pj) == PJ_TYPE_BOUND_CRS) {
    source.reset(proj_get_source_crs(context, pj));
    if (source) pj = source.get();
  }
  switch (proj_get_type(pj)) {
    case PJ_TYPE_PROJECTED_CRS:
      break;
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
    case PJ_TYPE_GEOGRAPHIC_CRS:
      return "a geographic CRS, whose coordinates are degrees of longitude and latitude";
    case PJ_TYPE_GEOCENTRIC_CRS:
    case PJ_TYPE_GEODETIC_CRS:
      return "a geocentric CRS, whose coordinates are X, Y and Z from the Earth's centre";
    case PJ_TYPE_VERTICAL_CRS:
      return "a vertical CRS, which gives heights, not positions on a map";
    case PJ_TYPE_COMPOUND_CRS:
      return "a compound CRS, a horizontal CRS with heights";
    case PJ_TYPE_ENGINEERING_CRS:
      return "an engineering CRS, local coordinates tied to no place on the Earth";
    default:
      return "not a projected CRS";
  }
  const PjPtr system(proj_crs_get_coordinate_system(context, pj));
  if (!system || proj_cs_get_type(context, system.get()) != PJ_CS_TYPE_CARTESIAN ||
      proj_cs_get_axis_count(context, system.get()) < 2) {
    return "a projected CRS without two axes of a map";
  }
  for (int axis = 0; axis < 2; ++axis) {
    double toMetres = 0;
    const char* unit = nullptr;
    if (proj_cs_get_axis_info(context, system.get(), axis, nullptr, nullptr, nullptr, &toMetres,
                              &unit, nullptr, nullptr) == 0) {
      return "a projected CRS whose axes PROJ cannot tell";
    }
    if (toMetres != 1) {
      return std::string("a projected CRS in ") + (unit != nullptr ? unit : "another unit") +
             ", not metres";
    }
  }
  return {};
}

// The whole file, at most kLargestCrsFile bytes of it; false with errno set when it cannot be
// read, and with `tooLarge` set (and errno 0) when it holds more: such a file is not read
// further, however large it is or however long it runs (a pipe).
bool ReadCrsFile(const std::string& path, std::string& text, bool& tooLarge) {
  tooLarge = false;
  const FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.Get())) > 0) {
    if (text.size() + count > kLargestCrsFile) {
      tooLarge = true;
      errno = 0;
      return false;
    }
    text.append(buffer, count);
  }
  return std::ferror(file.Get()) == 0;
}

// A degree as a name shows it: "22", "-5.5" as 5.5 with its hemisphere.
std::string DegreeText(double degrees, const char* positive, const char* negative);

// A parameter of the conversion by its EPSG code, in the SI unit of `category` ("angular" in
// degrees, "linear" in metres, "scale" as a factor); nothing when it has none of that kind.
std::optional<double> Parameter(PJ_CONTEXT* context, const PJ* conversion, const char* code,
                                const char* category) {
  const int count = proj_coordoperation_get_param_count(context, conversion);
  for (int i = 0; i < count; ++i) {
    const char* paramCode = nullptr;
    double value = 0;
    double toSi = 0;
    const char* unitCategory = nullptr;
    if (proj_coordoperation_get_param(context, conversion, i, nullptr, nullptr, &paramCode, &value,
                                      nullptr, &toSi, nullptr, nullptr, nullptr,
                                      &unitCategory) == 0) {
      continue;
    }
    if (paramCode == nullptr || std::strcmp(paramCode, code) != 0) continue;
    if (unitCategory == nullptr || std::strcmp(unitCategory, category) != 0) return std::nullopt;
    const double si = value * toSi;
    return std::strcmp(category, "angular") == 0 ? si * 180.0 / 3.14159265358979323846 : si;
  }
  return std::nullopt;
}

std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string DegreeText(double degrees, const char* positive, const char* negative) {
  return NumberText(std::fabs(degrees)) + "\u00b0" + (degrees < 0 ? negative : positive);
}

// The CRS of PROJ's EPSG database that `pj` is, compared by `criterion`; null when it is none.
// PROJ is less sure of a CRS without its name (confidence 70 where the names differ), so the
// comparison decides.
PjPtr InDatabase(PJ_CONTEXT* context, const PJ* pj, PJ_COMPARISON_CRITERION criterion) {
  int* confidence = nullptr;
  PJ_OBJ_LIST* const found = proj_identify(context, pj, "EPSG", nullptr, &confidence);
  PjPtr same;
  if (found != nullptr && proj_list_get_count(found) > 0 && confidence[0] >= 70) {
    same.reset(proj_list_get(context, found, 0));
  }
  proj_int_list_destroy(confidence);
  proj_list_destroy(found);
  if (same && proj_is_equivalent_to_with_ctx(context, same.get(), pj, criterion) == 0) {
    same.reset();
  }
  return same;
}

// A projected CRS without a name, as a PROJ string makes it ("+proj=tmerc +lon_0=22
// +datum=WGS84"): the CRS of the database that it is ("+proj=utm +zone=34 +south +datum=WGS84"
// is "WGS 84 / UTM zone 34S"), or else named as a GIS shows it, with its geographic base CRS the
// one of the database it is ("WGS 84", EPSG:4326) rather than an unnamed copy: "Transverse
// Mercator 22°E, WGS 84", after the method's name the central meridian, and a latitude of origin,
// scale factor, false easting and northing other than 0 and 1. GIS programs compare CRSs by
// their text, so that a grid, whose GeoTIFF keys name the base by its code, and a GeoPackage then
// hold the same CRS. Null when the CRS is not such a one.
PjPtr NamedProjectedCrs(PJ_CONTEXT* context, const PJ* pj) {
  if (proj_get_type(pj) != PJ_TYPE_PROJECTED_CRS) return nullptr;
  const char* const name = proj_get_name(pj);
  if (name != nullptr && *name != '\0' && std::strcmp(name, "unknown") != 0) return nullptr;
  if (PjPtr same = InDatabase(context, pj, PJ_COMP_EQUIVALENT)) return same;
  PjPtr base(proj_crs_get_geodetic_crs(context, pj));
  const PjPtr conversion(proj_crs_get_coordoperation(context, pj));
  if (!base || !conversion) return nullptr;
  PjPtr result;
  const char* const baseName = proj_get_name(base.get());
  if (baseName == nullptr || std::strcmp(baseName, "unknown") == 0) {
    // The database's CRS but for its axes, which a projected CRS's base does not use: the same
    // datum, ellipsoid and prime meridian.
    if (PjPtr known =
            InDatabase(context, base.get(), PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS)) {
      result.reset(proj_crs_alter_geodetic_crs(context, pj, known.get()));
      if (result) base = std::move(known);
    }
  }
  if (!result) result.reset(proj_clone(context, pj));
  if (!result) return nullptr;
  const char* method = nullptr;
  if (proj_coordoperation_get_method_info(context, conversion.get(), &method, nullptr, nullptr) ==
          0 ||
      method == nullptr) {
    return nullptr;
  }
  // The EPSG codes of the longitude and latitude of natural origin, the scale factor there and
  // the false easting and northing; the conic methods of two standard parallels (Lambert's
  // conformal conic, Albers) have a false origin and its easting and northing instead, and their
  // parallels, without which two of them would share one name.
  std::string text = method;
  const PJ* const op = conversion.get();
  const auto either = [&](const char* natural, const char* falseOrigin, const char* category) {
    const std::optional<double> value = Parameter(context, op, natural, category);
    return value ? value : Parameter(context, op, falseOrigin, category);
  };
  if (const auto meridian = either("8802", "8822", "angular")) {
    text += " " + DegreeText(*meridian, "E", "W");
  }
  if (const auto latitude = either("8801", "8821", "angular"); latitude && *latitude != 0) {
    text += " " + DegreeText(*latitude, "N", "S");
  }
  const auto first = Parameter(context, op, "8823", "angular");
  const auto second = Parameter(context, op, "8824", "angular");
  if (first && second) {
    text += ", parallels " + DegreeText(*first, "N", "S") + " and " +
            DegreeText(*second, "N", "S");
  }
  if (const auto scale = Parameter(context, op, "8805", "scale"); scale && *scale != 1) {
    text += ", scale " + NumberText(*scale);
  }
  if (const auto easting = either("8806", "8826", "linear"); easting && *easting != 0) {
    text += ", false easting " + NumberText(*easting) + " m";
  }
  if (const auto northing = either("8807", "8827", "linear"); northing && *northing != 0) {
    text += ", false northing " + NumberText(*northing) + " m";
  }
  // A base that is no CRS of the database is named by its ellipsoid.
  const char* const finalBase = proj_get_name(base.get());
  text += ", ";
  if (finalBase != nullptr && std::strcmp(finalBase, "unknown") != 0) {
    text += finalBase;
  } else {
    const PjPtr ellipsoid(proj_get_ellipsoid(context, base.get()));
    const char* const ellipsoidName = ellipsoid ? proj_get_name(ellipsoid.get()) : nullptr;
    text += ellipsoidName != nullptr ? std::string(ellipsoidName) + " ellipsoid" : "unknown";
  }
  return PjPtr(proj_alter_name(context, result.get(), text.c_str()));
}

// The size of the file at `path` when the file system tells it without reading it.
std::optional<std::uintmax_t> FileSize(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

std::string TooLarge(std::optional<std::uintmax_t> size) {
  return (size ? std::to_string(*size) + " bytes, more" : std::string("more")) + " than the " +
         std::to_string(kLargestCrsFile) + " bytes (1 MB) a CRS file may hold, so it is not read";
}

}  // namespace

std::optional<Crs> Crs::FromDefinition(std::string_view definition, std::string& problem) {
  const ContextPtr context = StartQuietProjContext<std::runtime_error>();
  problem = CrsFormProblem(definition);
  if (!problem.empty()) return std::nullopt;
  const std::string input = CrsDefinition(TrimmedText(std::string(definition)));
  if (input.empty()) {
    problem = "empty";
    return std::nullopt;
  }
  PjPtr pj(proj_create(context.get(), input.c_str()));
  if (!pj) {
    problem = ContextProblem(context.get());
    return std::nullopt;
  }
  if (proj_is_crs(pj.get()) == 0) {
    problem = "not a coordinate reference system";
    return std::nullopt;
  }
  if (PjPtr named = NamedProjectedCrs(context.get(), pj.get())) pj = std::move(named);
  Crs crs;
  const char* const options[] = {"MULTILINE=NO", nullptr};
  const char* wkt = proj_as_wkt(context.get(), pj.get(), PJ_WKT1_GDAL, options);
  if (wkt == nullptr) wkt = proj_as_wkt(context.get(), pj.get(), PJ_WKT2_2019, options);
  if (wkt == nullptr) {
    problem = "PROJ cannot write it as WKT";
    return std::nullopt;
  }
  crs.wkt_ = wkt;
  const char* const name = proj_get_name(pj.get());
  crs.name_ = name != nullptr ? name : "unknown";
  const char* const authority = proj_get_id_auth_name(pj.get(), 0);
  const char* const code = proj_get_id_code(pj.get(), 0);
  if (authority != nullptr && code != nullptr) {
    crs.label_ = crs.name_ + " (" + authority + ":" + code + ")";
  } else if (crs.name_ == "unknown" || crs.name_.empty()) {
    const char* const projString = proj_as_proj_string(context.get(), pj.get(), PJ_PROJ_5, nullptr);
    crs.label_ = projString != nullptr ? projString : crs.name_;
    // "+type=crs" is how PROJ is told, not part of what the user named.
    if (const std::size_t at = crs.label_.find(" +type=crs"); at != std::string::npos) {
      crs.label_.erase(at, 10);
    }
  } else {
    crs.label_ = crs.name_;
  }
  const PJ_TYPE type = proj_get_type(pj.get());
  crs.geographic_ = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS ||
                    type == PJ_TYPE_GEOGRAPHIC_CRS;
  crs.misfit_ = MetresMisfitOf(context.get(), pj.get());
  return crs;
}

bool EquivalentCrs(const Crs& a, const Crs& b) {
  const ContextPtr context = StartQuietProjContext<std::runtime_error>();
  const PjPtr first(proj_create(context.get(), a.Wkt().c_str()));
  const PjPtr second(proj_create(context.get(), b.Wkt().c_str()));
  return first && second &&
         proj_is_equivalent_to_with_ctx(context.get(), first.get(), second.get(),
                                        PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
}

Crs ParseCrsOption(std::string_view value) {
  const std::string named = "--crs '" + std::string(value) + "': ";
  std::string definition(value);
  // A value that names a file is the file's CRS; "32734" or "EPSG:32734" is never taken for one
  // unless such a file exists.
  std::error_code error;
  const bool file = !value.empty() && std::filesystem::is_regular_file(std::string(value), error);
  if (file) {
    const std::optional<std::uintmax_t> size = FileSize(definition);
    if (size && *size > kLargestCrsFile) {
      throw CrsOptionError(named + "the file is " + TooLarge(size));
    }
    definition.clear();
    bool tooLarge = false;
    if (!ReadCrsFile(std::string(value), definition, tooLarge)) {
      throw CrsOptionError(named + (tooLarge ? "the file is " + TooLarge(std::nullopt)
                                             : std::string(std::strerror(errno))));
    }
  }
  if (!CrsFormProblem(definition).empty()) {
    throw CrsOptionError(named +
                         (file ? std::string("the file holds no CRS: a CRS file holds ") + kCrsForms
                               : std::string("not a CRS: --crs takes an EPSG code (EPSG:32734 or "
                                             "32734), a PROJ string (+proj=...), WKT or the "
                                             "name of a file holding one")) +
                         "; a name such as 'WGS 84' is not looked up");
  }
  std::string problem;
  std::optional<Crs> crs = Crs::FromDefinition(definition, problem);
  if (!crs) throw CrsOptionError(named + "not a CRS that PROJ knows (" + problem + ")");
  if (!crs->MisfitForMetres().empty()) {
    throw CrsOptionError(named + crs->Label() + " is " + crs->MisfitForMetres() +
                         "; x and y are metres on a map, which need a projected CRS in metres");
  }
  return *std::move(crs);
}

std::optional<Crs> ReadCrsSidecar(const std::string& dataPath) {
  const std::string sidecar = CrsSidecarPath(dataPath);
  std::error_code error;
  if (!std::filesystem::exists(sidecar, error)) return std::nullopt;
  const std::string which = sidecar + ": the CRS sidecar of " + dataPath + " is ";
  const std::optional<std::uintmax_t> size = FileSize(sidecar);
  if (size && *size > kLargestCrsFile) throw CrsFileError(which + TooLarge(size));
  std::string text;
  bool tooLarge = false;
  if (!ReadCrsFile(sidecar, text, tooLarge)) {
    if (tooLarge) throw CrsFileError(which + TooLarge(std::nullopt));
    throw CrsFileError("Error by opening file " + sidecar + ": " + std::strerror(errno));
  }
  std::string problem;
  std::optional<Crs> crs = Crs::FromDefinition(text, problem);
  if (!crs) throw CrsFileError(sidecar + ": PROJ cannot read it as a CRS (" + problem + ")");
  if (!crs->MisfitForMetres().empty()) {
    throw CrsFileError(sidecar + ": " + crs->Label() + " is " + crs->MisfitForMetres() +
                       "; the x and y of " + dataPath +
                       " are metres on a map, which need a projected CRS in metres");
  }
  return crs;
}

std::optional<Crs> ResolveCrs(std::string_view option, const std::string& pointFile) {
  // A given option wins without the sidecar being opened, so an unreadable sidecar cannot stop
  // such a run.
  if (!option.empty()) return ParseCrsOption(option);
  return ReadCrsSidecar(pointFile);
}
