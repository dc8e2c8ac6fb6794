// The part files of the GIS outputs, without GDAL: the companion gives them their names.
#include "gis/gis_output.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "files/file_error.h"
#include "gis/gis_error.h"

namespace {

// The suffixes of the files GDAL's drivers make beside a dataset they write.
constexpr const char* kGdalCompanions[] = {".aux.xml", "-journal", "-wal", "-shm"};

// Less room than this on a file system that GDAL could not write to is a full disk: SQLite and
// libtiff need a page or a strip more than what is left.
constexpr unsigned long long kFullDiskBytes = 1 << 20;

}  // namespace

std::string GisPartPath(const std::string& path) {
  return TemporaryPathFor(ReplacedPath(path));
}

void CheckGisOutput(const std::string& path) {
  try {
    CheckReplaceable(path);
    GisTemporary(path);
  } catch (const FileError& error) {
    throw GisError(error.what());
  }
}

std::unique_ptr<TemporaryOutput> GisTemporary(const std::string& path) {
  auto temporary = std::make_unique<TemporaryOutput>(path);
  // GDAL reads back and seeks in what it writes: a device or a pipe cannot hold a GeoPackage.
  if (temporary->InPlace()) {
    throw FileError("Error by opening file " + path + ": not a regular file");
  }
  for (const char* suffix : kGdalCompanions) temporary->AlsoRemove(suffix);
  return temporary;
}

void CommitGisOutput(TemporaryOutput& output) {
  const std::string partSidecar = output.Temporary() + ".aux.xml";
  const std::string sidecar = ReplacedPath(output.Path()) + ".aux.xml";
  std::error_code exists;
  const bool hasSidecar = !output.InPlace() && std::filesystem::exists(partSidecar, exists);
  // Out of the way of the companions that the commit removes, until the output has its name.
  const std::string kept = partSidecar + ".kept";
  if (hasSidecar && std::rename(partSidecar.c_str(), kept.c_str()) != 0) {
    const int cause = errno;
    output.Discard();
    throw WriteFailure(output.Path(), cause);
  }
  try {
    output.Commit();
  } catch (...) {
    if (hasSidecar) std::remove(kept.c_str());
    throw;
  }
  if (hasSidecar) {
    CommitTemporary(kept, sidecar);
  } else if (std::remove(sidecar.c_str()) != 0 && errno != ENOENT) {
    throw WriteFailure(sidecar, errno);
  }
}

void DiscardGisOutput(const std::string& path) noexcept {
  const std::string part = GisPartPath(path);
  std::remove(part.c_str());
  for (const char* suffix : kGdalCompanions) std::remove((part + suffix).c_str());
}

std::string GdalWriteCause(const std::string& path, const std::string& gdalProblem) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  struct statvfs space {};
  if (gdalProblem.find("disk is full") != std::string::npos ||
      (::statvfs(folder.c_str(), &space) == 0 &&
       static_cast<unsigned long long>(space.f_bavail) * space.f_frsize < kFullDiskBytes)) {
    return FileCauseText(ENOSPC);
  }
  return gdalProblem;
}

void GisWriteFailure::operator()(const std::string& cause) const {
  throw GisError("Error by writing file " + path_ + ": " + GdalWriteCause(path_, cause));
}

