#include "crs/crs.h"

#include <proj.h>
#include <proj_experimental.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "crs/proj_handles.h"

namespace {

ContextPtr MakeContext() {
  ContextPtr context = MakeQuietProjContext();
  if (!context) throw std::runtime_error("PROJ could not start");
  return context;
}

std::string ContextProblem(PJ_CONTEXT* context) {
  const int error = proj_context_errno(context);
  const char* const text = error != 0 ? proj_context_errno_string(context, error) : nullptr;
  return text != nullptr ? text : "not a definition of a CRS";
}

std::string TrimmedText(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  const auto first = std::find_if_not(text.begin(), text.end(), blank);
  text.erase(text.begin(), first);
  return text;
}

// The whole file; false with errno set when it cannot be read.
bool ReadFileText(const std::string& path, std::string& text) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return false;
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, count);
  return std::ferror(file.get()) == 0;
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
  // the false easting and northing.
  std::string text = method;
  const PJ* const op = conversion.get();
  if (const auto meridian = Parameter(context, op, "8802", "angular")) {
    text += " " + DegreeText(*meridian, "E", "W");
  }
  if (const auto latitude = Parameter(context, op, "8801", "angular"); latitude && *latitude != 0) {
    text += " " + DegreeText(*latitude, "N", "S");
  }
  if (const auto scale = Parameter(context, op, "8805", "scale"); scale && *scale != 1) {
    text += ", scale " + NumberText(*scale);
  }
  if (const auto easting = Parameter(context, op, "8806", "linear"); easting && *easting != 0) {
    text += ", false easting " + NumberText(*easting) + " m";
  }
  if (const auto northing = Parameter(context, op, "8807", "linear"); northing && *northing != 0) {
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

}  // namespace

std::optional<Crs> Crs::FromDefinition(std::string_view definition, std::string& problem) {
  const ContextPtr context = MakeContext();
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
  return crs;
}

bool EquivalentCrs(const Crs& a, const Crs& b) {
  const ContextPtr context = MakeContext();
  const PjPtr first(proj_create(context.get(), a.Wkt().c_str()));
  const PjPtr second(proj_create(context.get(), b.Wkt().c_str()));
  return first && second &&
         proj_is_equivalent_to_with_ctx(context.get(), first.get(), second.get(),
                                        PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
}

Crs ParseCrsOption(std::string_view value) {
  std::string definition(value);
  // A value that names a file is the file's WKT; "32734" or "EPSG:32734" is never taken for one
  // unless such a file exists.
  std::error_code error;
  if (!value.empty() && std::filesystem::is_regular_file(std::string(value), error)) {
    definition.clear();
    if (!ReadFileText(std::string(value), definition)) {
      throw CrsOptionError("--crs '" + std::string(value) + "': " + std::strerror(errno));
    }
  }
  std::string problem;
  std::optional<Crs> crs = Crs::FromDefinition(definition, problem);
  if (!crs) {
    throw CrsOptionError("--crs '" + std::string(value) + "': not a CRS that PROJ knows (" +
                         problem + ")");
  }
  return *std::move(crs);
}

std::optional<Crs> ReadCrsSidecar(const std::string& dataPath) {
  const std::string sidecar = CrsSidecarPath(dataPath);
  std::error_code error;
  if (!std::filesystem::exists(sidecar, error)) return std::nullopt;
  std::string text;
  if (!ReadFileText(sidecar, text)) {
    throw CrsFileError("Error by opening file " + sidecar + ": " + std::strerror(errno));
  }
  std::string problem;
  std::optional<Crs> crs = Crs::FromDefinition(text, problem);
  if (!crs) throw CrsFileError(sidecar + ": PROJ cannot read it as a CRS (" + problem + ")");
  return crs;
}

std::optional<Crs> ResolveCrs(std::string_view option, const std::string& pointFile) {
  if (!option.empty()) return ParseCrsOption(option);
  return ReadCrsSidecar(pointFile);
}
