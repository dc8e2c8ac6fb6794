#include "crs/crs_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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
  std::FILE* const file = std::fopen(sidecar.c_str(), "wb");
  if (file == nullptr) {
    throw CrsFileError("Error by writing file " + sidecar + ": " + std::strerror(errno));
  }
  const std::string line = crs.Wkt() + "\n";
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    throw CrsFileError("Error by writing file " + sidecar + ": " +
                       std::strerror(!written ? writeError : errno));
  }
  return sidecar;
}

std::string NoCrsWarning(const std::string& pointFile) {
  return "warning: no CRS is known (no --crs and no " + CrsSidecarPath(pointFile) +
         "); the outputs carry none";
}
