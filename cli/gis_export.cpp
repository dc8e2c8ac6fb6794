#include "cli/gis_export.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "console/exit_codes.h"
#include "console/program_names.h"
#include "density/same_file.h"
#include "gis/geopackage.h"
#include "gis/gis_error.h"
#include "gis/gis_module.h"
#include "gis/grid.h"

namespace {

void Say(std::FILE* err, const std::string& text) {
  std::fprintf(err, "%s: %s\n", kCliProgramName, text.c_str());
}

bool SameName(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && (a == b || NameSameExistingFile(a, b));
}

std::string Metres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

std::optional<double> ParseGridSpacing(std::string_view text) {
  double value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) ||
      !(value > 0)) {
    return std::nullopt;
  }
  return value;
}

GisExport::GisExport(GisOptions options, std::string pointFile, std::string resultFile,
                     std::string csvFile)
    : options_(std::move(options)),
      pointFile_(std::move(pointFile)),
      resultFile_(std::move(resultFile)),
      csvFile_(std::move(csvFile)) {}

std::optional<std::string> GisExport::ModuleNeed() const {
  if (!options_.crs.empty()) return "--crs";
  if (!options_.gpkgFile.empty()) return "--gpkg";
  if (!options_.gridFile.empty()) return "--grid";
  // As ReadCrsSidecar looks for it: a sidecar that cannot be seen is none.
  const std::string sidecar = CrsSidecarPath(pointFile_);
  std::error_code error;
  if (std::filesystem::exists(sidecar, error)) return "the point file's CRS sidecar " + sidecar;
  return std::nullopt;
}

std::optional<int> GisExport::Prepare(std::FILE* err) {
  // Without a CRS to read and a GIS output to make, the run has nothing for PROJ or GDAL; the
  // warning of a CSV without a CRS is all that Write says then.
  const std::optional<std::string> need = ModuleNeed();
  if (!need) return std::nullopt;
  try {
    module_ = &LoadGisModule();
  } catch (const GisModuleError& error) {
    Say(err, error.what() + ("; " + *need) + " needs it");
    return kExitRunError;
  }
  try {
    crs_ = module_->resolveCrs(options_.crs, pointFile_);
  } catch (const CrsOptionError& error) {
    Say(err, error.what());
    return kExitBadUsage;
  } catch (const CrsFileError& error) {
    Say(err, error.what());
    return kExitRunError;
  }
  const std::pair<const char*, const std::string*> outputs[] = {{"--gpkg", &options_.gpkgFile},
                                                                {"--grid", &options_.gridFile}};
  for (const auto& [option, path] : outputs) {
    if (path->empty()) continue;
    for (const std::string* other : {&pointFile_, &resultFile_, &csvFile_}) {
      if (SameName(*path, *other)) {
        Say(err, std::string(option) + " '" + *path +
                     "' must name a file of its own, not the point file, the result file or "
                     "the CSV");
        return kExitBadUsage;
      }
    }
    try {
      module_->checkGisOutput(*path);
    } catch (const GisError& error) {
      Say(err, error.what());
      return kExitRunError;
    }
  }
  if (SameName(options_.gpkgFile, options_.gridFile)) {
    Say(err, "--gpkg and --grid must name two files");
    return kExitBadUsage;
  }
  return std::nullopt;
}

int GisExport::Write(const CsvTable& table, std::FILE* err) const {
  if (!crs_ && (options_.WantsTable() || !csvFile_.empty())) Say(err, NoCrsWarning(pointFile_));
  try {
    if (crs_ && !csvFile_.empty()) {
      // A CSV beside its point file under the same name shares the point file's sidecar: that
      // one stays as the import wrote it.
      if (CrsSidecarPath(csvFile_) == CrsSidecarPath(pointFile_)) {
        if (!options_.crs.empty()) {
          Say(err, "warning: " + CrsSidecarPath(csvFile_) +
                       " is the point file's own; the CSV's CRS is not written there");
        }
      } else {
        Say(err, "wrote the CRS " + crs_->Label() + " to " + WriteCrsSidecar(csvFile_, *crs_));
      }
    }
    if (!options_.gpkgFile.empty()) {
      module_->writeGeoPackage(table, options_.gpkgFile, crs_);
      Say(err, "wrote " + std::to_string(table.rows.size()) + " stations to the GeoPackage " +
                   options_.gpkgFile + " (layer " + std::string(kGpkgLayerName) + ")");
    }
    if (!options_.gridFile.empty()) {
      const GridPlan plan = PlanGrid(table, options_.gridSpacingM);
      if (!options_.gridSpacingM) {
        Say(err, "grid spacing " + Metres(plan.spacingM) + " m, from the station spacing " +
                     Metres(*plan.stationSpacingM) +
                     " m (the median distance to the nearest station); --grid-spacing sets it");
      }
      std::vector<std::string> notes;
      const std::vector<GridBand> bands = GridBands(table, notes);
      for (const std::string& note : notes) Say(err, note);
      if (bands.empty()) {
        Say(err, "nothing to grid; " + options_.gridFile + " not written");
        return kExitRunError;
      }
      module_->writeGrid(bands, plan, options_.gridFile, crs_);
      std::string names;
      for (const GridBand& band : bands) names += (names.empty() ? "" : ", ") + band.name;
      Say(err, "wrote the grid " + options_.gridFile + ": " + std::to_string(plan.columns) + " x " +
                   std::to_string(plan.rows) + " cells of " + Metres(plan.spacingM) + " m, bands " +
                   names + "; nodata farther than " + Metres(plan.nodataLimitM) +
                   " m from a station with a value");
    }
  } catch (const GisUsageError& error) {
    Say(err, error.what());
    return kExitBadUsage;
  } catch (const std::exception& error) {
    Say(err, error.what());
    return kExitRunError;
  }
  return kExitDone;
}

int GisExport::Finish(CsvMemory* memory, bool interrupted, std::FILE* err) const {
  if (interrupted) {
    if (options_.WantsTable()) Say(err, "stopped: no GeoPackage or grid written");
    return kExitDone;
  }
  CsvTable table;
  if (options_.WantsTable()) {
    try {
      table = memory != nullptr ? ParseCsvTable(memory->Text(), "the CSV") : ReadCsvTable(csvFile_);
    } catch (const std::exception& error) {
      Say(err, error.what());
      return kExitRunError;
    }
  }
  return Write(table, err);
}
