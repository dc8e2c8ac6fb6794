#include "gis/gis_output.h"

#include <cpl_error.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "gis/gis_error.h"

std::string GisPartPath(const std::string& path) {
  const std::filesystem::path output(path);
  std::filesystem::path part = output.parent_path();
  part /= "." + output.stem().string() + ".part" + output.extension().string();
  return part.string();
}

void CheckGisOutput(const std::string& path) {
  const std::string part = GisPartPath(path);
  std::FILE* const file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) {
    throw GisError("Error by opening file " + path + ": " + std::strerror(errno));
  }
  std::fclose(file);
  std::remove(part.c_str());
  // An existing folder of that name would stop the final move only.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw GisError("Error by opening file " + path + ": " + std::strerror(EISDIR));
  }
}

void FinishGisOutput(const std::string& path) {
  const std::string part = GisPartPath(path);
  // GDAL's sidecar of the output, which GDAL reads with it and before it: the new one moves with
  // the output, an old one without a new one goes, as it describes another file.
  const std::string partSidecar = part + ".aux.xml";
  const std::string sidecar = path + ".aux.xml";
  std::error_code exists;
  const bool hasSidecar = std::filesystem::exists(partSidecar, exists);
  if (std::rename(part.c_str(), path.c_str()) != 0 ||
      (hasSidecar ? std::rename(partSidecar.c_str(), sidecar.c_str()) != 0
                  : (std::remove(sidecar.c_str()) != 0 && errno != ENOENT))) {
    const int error = errno;
    DiscardGisOutput(path);
    throw GisError("Error by writing file " + path + ": " + std::strerror(error));
  }
}

void DiscardGisOutput(const std::string& path) noexcept {
  const std::string part = GisPartPath(path);
  std::remove(part.c_str());
  std::remove((part + ".aux.xml").c_str());
  std::remove((part + "-journal").c_str());
  std::remove((part + "-wal").c_str());
  std::remove((part + "-shm").c_str());
}

GdalProblems::GdalProblems() {
  CPLPushErrorHandler(CPLQuietErrorHandler);
  CPLErrorReset();
}

GdalProblems::~GdalProblems() { CPLPopErrorHandler(); }

std::string GdalProblems::LastProblem() const {
  const char* const message = CPLGetLastErrorMsg();
  return message != nullptr && *message != '\0' ? message : "unknown cause";
}
