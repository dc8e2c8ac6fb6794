#include "crs/crs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/file_error.h"
#include "files/replace_file.h"

// What of crs.h needs no PROJ: the text PROJ is given, the sidecar's name, writing a sidecar and
// the no-CRS warning, so that a program says them without loading PROJ.

std::string CrsDefinition(std::string_view name) {
  const bool allDigits = !name.empty() && std::all_of(name.begin(), name.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
  if (allDigits) return "EPSG:" + std::string(name);
  std::string definition(name);
  if (name.starts_with('+') && name.find("+type=crs") == std::string_view::npos) {
    definition += " +type=crs";
  }
  return definition;
}

std::string CrsSidecarPath(std::string_view dataPath) {
  std::filesystem::path path{std::string(dataPath)};
  path.replace_extension(".prj");
  return path.string();
}

std::string WriteCrsSidecar(const std::string& dataPath, const Crs& crs) {
  const std::string sidecar = CrsSidecarPath(dataPath);
  try {
    WriteFileReplacing(sidecar, crs.Wkt() + "\n");
  } catch (const FileError& error) {
    throw CrsFileError(error.what());
  }
  return sidecar;
}

std::string NoCrsWarning(const std::string& pointFile) {
  return "warning: no CRS is known (no --crs and no " + CrsSidecarPath(pointFile) +
         "); the outputs carry none";
}
