/*
 * Turns definitions of a CRS into Crs values, which keep only text and a flag, so that no PROJ
 * handle outlives the call that made it. ResolveCrs chooses the source: a non-empty option goes to
 * ParseCrsOption, otherwise ReadCrsSidecar looks beside the point file. Both hand their text to
 * Crs::FromDefinition, which reports a bad definition through `problem`, and both wrap that reason
 * in their own exception type. EquivalentCrs builds PROJ objects anew from the stored WKT of its
 * two arguments.
 */
#include "crs/crs.h"

#include <proj.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "crs/proj_handles.h"

namespace {

ContextPtr MakeContext() {
  // A context that cannot be made throws a plain std::runtime_error, which keeps a failure of PROJ
  // itself apart from a definition it rejects.
  ContextPtr context = MakeQuietProjContext();
  if (!context) throw std::runtime_error("PROJ could not start");
  return context;
}

std::string ContextProblem(PJ_CONTEXT* context) {
  const int error = proj_context_errno(context);
  // PROJ can refuse a text without recording an error; the number is then 0 and the fixed wording
  // below is used.
  const char* const text = error != 0 ? proj_context_errno_string(context, error) : nullptr;
  return text != nullptr ? text : "not a definition of a CRS";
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

// The whole file; false with errno set when it cannot be read.
bool ReadFileText(const std::string& path, std::string& text) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return false;
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, count);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  return std::ferror(file.get()) == 0;
}

}  // namespace

std::optional<Crs> Crs::FromDefinition(std::string_view definition, std::string& problem) {
  const ContextPtr context = MakeContext();
  const std::string input = CrsDefinition(TrimmedText(std::string(definition)));
  if (input.empty()) {
    problem = "empty";
    return std::nullopt;
  }
  // Declared after the context and so destroyed before it, since a PJ must not outlive its
  // context.
  const PjPtr pj(proj_create(context.get(), input.c_str()));
  if (!pj) {
    problem = ContextProblem(context.get());
    return std::nullopt;
  }
  // proj_create also accepts objects such as ellipsoids, datums and operations, so a valid PJ is
  // not yet a CRS.
  if (proj_is_crs(pj.get()) == 0) {
    problem = "not a coordinate reference system";
    return std::nullopt;
  }
  Crs crs;
  // WKT1 would otherwise be spread over several lines, and the sidecar holds one.
  const char* const options[] = {"MULTILINE=NO", nullptr};
  const char* wkt = proj_as_wkt(context.get(), pj.get(), PJ_WKT1_GDAL, options);
  if (wkt == nullptr) wkt = proj_as_wkt(context.get(), pj.get(), PJ_WKT2_2019, options);
  if (wkt == nullptr) {
    problem = "PROJ cannot write it as WKT";
    return std::nullopt;
  }
  // PROJ owns the returned text, and a later call on the same object may replace it, so it is
  // copied here.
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
      // Ten characters are the blank and the nine of "+type=crs".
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
  // A WKT that PROJ cannot read makes the answer false, not an error.
  return first && second &&
         proj_is_equivalent_to_with_ctx(context.get(), first.get(), second.get(),
                                        PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
}

Crs ParseCrsOption(std::string_view value) {
  std::string definition(value);
  // A value that names a file is the file's WKT; "32734" or "EPSG:32734" is never taken for one
  // unless such a file exists.
  std::error_code error;
  // With the error code, a name the file system cannot look up gives false instead of throwing,
  // and the value is then taken as a definition.
  if (!value.empty() && std::filesystem::is_regular_file(std::string(value), error)) {
    // ReadFileText appends, so the file's name has to be removed first.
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
  // A given option wins without the sidecar being opened, so an unreadable sidecar cannot stop
  // such a run.
  if (!option.empty()) return ParseCrsOption(option);
  return ReadCrsSidecar(pointFile);
}
